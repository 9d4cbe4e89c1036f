#pragma once
// The three long-lived connections and the station database.
#include <QString>

namespace vx {

// Station database path: machine data folder + "/Base de datos/VXDataBase.mdb".
QString RutaBaseDeLaEstacion();

// Connection strings built from settings (password, host, port).
QString CadenaDeConexionJet(const QString& rutaArchivo, const QString& password);
// Cloud and distributor alike. baseDeDatos is a database on the platform's server of the
// settings, or a directory entry "Data Source=host,port; Initial Catalog=name" for one on
// another server, "Data Source=host,port; Failover Partner=host,port; Initial Catalog=name"
// for one on a highly available pair.
QString CadenaDeConexionServidor(const QString& baseDeDatos);
QString HostDelServidor();  // "host" or "host,port" when the port is not the default
QString CompaneroDeConmutacion();  // the settings' failover partner, "" for a single server

void CreaInstansciasDeConexionABasesDeDatos();
bool ConectaVXDataBase();
QString LeeLaCadenaDeConexion();
void GuardaLaCadenaDeConexionCloudEnLaBaseDeLaEstacionLocal();

}  // namespace vx

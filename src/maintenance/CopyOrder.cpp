/*
 * Works out the order in which the tables of an old platform database are copied, using each
 * table's "Description" property on a database-file engine as its place. OrdenDeCopia walks the
 * engine's tables, reads each description through ExistePropiedadDescription and files the table
 * at the place the number gives, padding the list with empty text. When no table sits above place
 * 1, it returns the fixed list from OrdenDeCopiaIntegrado instead.
 */
#include "maintenance/CopyOrder.h"

#include "core/Procedure.h"
#include "db/Connection.h"
#include "db/SqlCipherEngine.h"
#include "db/Value.h"

namespace vx {

namespace {

// The platform's "property not found".
constexpr int kPropertyNotFound = 3270;
// A description beyond any real table count is not a place in the order.
constexpr int kLargestPlace = 9999;

// Only a SqlCipherEngine carries table properties; any other engine makes this throw, and inside
// ExistePropiedadDescription that counts as a failed read.
db::SqlCipherEngine& fileEngine(db::Connection& c) {
    auto* engine = dynamic_cast<db::SqlCipherEngine*>(c.engine());
    if (!engine) throw Error(err::InvalidProcedureCall, QStringLiteral("La conexión no es de un archivo de base de datos"));
    return *engine;
}

}  // namespace

QStringList OrdenDeCopiaIntegrado() {
    return {QStringLiteral("TBL_INSTITUCION"),         QStringLiteral("TBL_COORDINADORES"),
            QStringLiteral("TBL_ADMINISTRADORES"),     QStringLiteral("TBL_PROFESORES"),
            QStringLiteral("TBL_GRUPOS"),              QStringLiteral("TBL_ALUMNOS"),
            QStringLiteral("TBL_ALUMNOSPORGRUPO"),     QStringLiteral("TBL_AGENDADEEXAMENES"),
            QStringLiteral("TBL_TEMASDEEXAMENPER"),    QStringLiteral("TBL_VOUSIM"),
            QStringLiteral("TBL_RESULTADOS"),          QStringLiteral("TBL_CENTROS"),
            QStringLiteral("TBL_PUBLICIDAD"),          QStringLiteral("TBL_CURSOS"),
            QStringLiteral("TBL_COMPETENCIASPORCURSO"), QStringLiteral("TBL_GRUPOSPORCURSO"),
            QStringLiteral("TBL_INCISOSPORPREGUNTA"),  QStringLiteral("TBL_MENSAJESDELPROFESOR"),
            QStringLiteral("TBL_MENSAJESDELPROFESORVISTOS")};
}

bool ExistePropiedadDescription(db::Connection& Conexion, const QString& Tabla, QString* Valor) {
    bool result = false;
    Procedure p(QStringLiteral("GenCode"), QStringLiteral("ExistePropiedadDescription"));
    p.run([&] {
        p.step(100);
        const std::optional<QString> d = fileEngine(Conexion).tableProperty(Tabla, QStringLiteral("Description"));
        // A missing property is raised with the platform's "property not found" number, so the log
        // shows it under that number.
        if (!d) throw Error(kPropertyNotFound, QStringLiteral("No se encontró la propiedad 'Description' de ") + Tabla);
        if (Valor) *Valor = *d;
        result = true;
    });
    return result;
}

QStringList OrdenDeCopia(db::Connection& Conexion) {
    QStringList orden;
    bool masAllaDeUno = false;
    for (const QString& tabla : Conexion.engine()->tables()) {
        if (tabla.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive)) continue;
        QString descripcion;
        if (!ExistePropiedadDescription(Conexion, tabla, &descripcion)) continue;
        int lugar = -1;
        try {
            // A description that toInt rejects throws Error, and the catch below skips that table.
            lugar = db::Value(QVariant(descripcion.trimmed())).toInt();
        } catch (const Error&) {
            continue;  // not a number: not a place in the order
        }
        // The upper bound caps padding at 10000 entries, whatever number a description holds.
        if (lugar < 0 || lugar > kLargestPlace) continue;
        while (orden.size() <= lugar) orden << QString();
        orden[lugar] = tabla;
        masAllaDeUno = masAllaDeUno || lugar > 1;
    }
    // A file whose descriptions only ever say 0 or 1 carries no real order, so the built-in list
    // is used.
    return masAllaDeUno ? orden : OrdenDeCopiaIntegrado();
}

}  // namespace vx

// The platform database: the same 41 tables in the Local file and in each Cloud
// institution database, columns in stored order.
#include "database/schema/Reference.h"
#include "database/schema/Schema.h"

namespace vx::schema {

namespace {

// The four user tables share one layout, so statements that take the table name as
// a variable work on each; only the spelling of cScreen differs.
Table userTable(const QString& name, const QString& screenColumn) {
    // The key pairs institution and user ID, so the same usu_ide may appear once under each
    // institution.
    Table t{name,
            {text("usu_ins_ide", 6),
             text("usu_ide", 6),
             text("usu_per_ide", 2),
             text("usu_ape", 50),
             text("usu_nom", 50),
             text("usu_cor", 100),
             text("usu_usu", 100),
             text("usu_con", 20),
             dateTime("usu_fec_alta"),
             longCol("usu_seg"),
             longCol("usu_hab"),
             longCol("usu_sta_reg"),
             dateTime("usu_fec_rec"),
             yesNo("usu_aut"),
             yesNo("usu_cuestionario"),
             dateTime("usu_FechaCuestionario"),
             longCol("usu_numero_alumnos"),
             dateTime("usu_FechaVigencia"),
             longCol("cRojo"),
             longCol("cVerde"),
             longCol("cAzul"),
             text(screenColumn, 255),
             yesNo("Sesion"),
             text("MAC", 50),
             text("Logros", 255),
             text("MostrarRecursosPorDefault", 1),
             text("AvisoMensajeRegresar", 50),
             text("DebeDescargarAcreditaciones", 1),
             yesNo("ExamenesEnRecordDeAprendizaje"),
             yesNo("PermitirEstudiarConRecord"),
             yesNo("OrdenarAgendaPorMetodologiaVX"),
             yesNo("GuiasDeEstudioEnGrupos"),
             yesNo("MostrarOpcionEjercicios")},
            {"usu_ins_ide", "usu_ide"},
            {}};
    // The login finds a user by name and password, the session and colour look-ups
    // by ID alone, the profile form by e-mail: none of them can use the key. The
    // login's index goes on to the institution and the ID, so that its join and
    // order come from the index too; otherwise the key, which also gives that order,
    // looks cheaper to SQLite and a large institution is read row by row.
    t.indexes = {{"IX_" + name + "_usu_usu_con", {"usu_usu", "usu_con", "usu_ins_ide", "usu_ide"}},
                 {"IX_" + name + "_usu_ide", {"usu_ide"}},
                 {"IX_" + name + "_usu_cor", {"usu_cor"}}};
    // The indexes are prefixed with the table name because index names share one namespace per
    // database in both engines. Without the prefix, the four user tables would collide.
    return t;
}

// Shared by the two agenda tables, which differ only in the name of the subject column.
Table agendaTable(const QString& name, const QString& subjectColumn) {
    // The key is age_folio alone, so a folio is unique across institutions in one file. CONTROL is
    // a counter outside the key, so on Jet a trigger fills it.
    return Table{name,
                 {text("age_ins_ide", 6),
                  text("age_gru_ide", 6),
                  longCol(subjectColumn),
                  longCol("age_exa_ide"),
                  dateTime("age_fec_ini"),
                  dateTime("age_fec_fin"),
                  dateTime("age_hrs_ini"),
                  dateTime("age_hrs_fin"),
                  text("age_sede", 50),
                  memo("age_obs"),
                  text("age_folio", 6),
                  longCol("age_cant"),
                  longCol("age_con_exa"),
                  longCol("age_sta_reg"),
                  dateTime("age_fec_reg"),
                  text("age_ver_exa", 1),
                  text("age_cat_exa", 1),
                  text("age_folio_acre", 6),
                  counter("CONTROL"),
                  yesNo("MostrarRecursosDidacticos"),
                  yesNo("MostrarEvaluacionesIndividuales")},
                 {"age_folio"},
                 {}};
}

// txe_ide is the single key and a counter, so on Jet it becomes the row id of both topic tables.
Table examTopicsTable(const QString& name) {
    return Table{name, {counter("txe_ide"), text("txe_age_folio", 6), longCol("txe_ref_tema")}, {"txe_ide"}, {}};
}

QList<Table> platformTables() {
    QList<Table> t;
    t << userTable("TBL_ADMINISTRADORES", "cScreen");
    t << agendaTable("TBL_AgendaDeDiplomados", "age_dip_ide");
    t << agendaTable("TBL_AGENDADEEXAMENES", "age_apl_ide");
    t << userTable("TBL_ALUMNOS", "cscreen");
    // asi_usu_folio is the sole key and a counter, giving an engine-numbered row. The user ID here
    // is eight characters wide, against six in the user tables.
    t << Table{"TBL_ALUMNOSPORGRUPO",
               {text("asi_gru_ide", 6), text("asi_ins_ide", 6), text("asi_usu_ide", 8), counter("asi_usu_folio")},
               {"asi_usu_folio"},
               {}};
    // app_ide is a plain long key, not a counter, so each application's number comes from the
    // inserted data.
    t << Table{"TBL_APLICACION",
               {longCol("app_ide"), text("apl_nom", 100), text("Nomenclatura", 255), text("app_suite", 50),
                text("Nomenclatura_modulo", 10), text("Nomenclatura_lectura", 10),
                text("Nomenclatura_practica", 10), text("Nomenclatura_video", 10),
                text("Nomenclatura_archivo", 255), text("Nomenclatura_individual", 255),
                text("FechaUltimaActualizacion", 255)},
               {"app_ide"},
               {}};
    // No key, so nothing stops duplicate rows for the same teacher and application.
    t << Table{"TBL_AplicacionesPorProfesor", {text("usu_ide", 6), longCol("app_ide"), text("IdDeNivel", 1)}, {}, {}};
    // bit_ide becomes INTEGER PRIMARY KEY AUTOINCREMENT on Jet and serial on the server.
    t << Table{"TBL_BITACORA",
               {counter("bit_ide"), text("bit_ins_ide", 6), text("bit_usu_ide", 6), text("bit_cpu_mac", 50),
                dateTime("bit_fec_ini"), dateTime("bit_fec_fin")},
               {"bit_ide"},
               {}};
    // The access log's insert names no date: the row is stamped when it is written.
    t << Table{"TBL_BitacoraDeAccesos",
               {text("ins_ide", 10), text("usu_ide", 6), text("Version", 1), defaultNow(dateTime("FechaYHora")),
                text("Compilacion", 255), text("Resolucion", 20)},
               {},
               {}};
    // No key: a teacher's calendar rows are told apart only by their contents.
    t << Table{"TBL_Calendario",
               {text("usu_ide", 6), longCol("app_ide"), text("Nivel", 1), longCol("SesionInicio"),
                dateTime("FechaInicio"), yesNo("Lunes"), yesNo("Martes"), yesNo("Miercoles"), yesNo("Jueves"),
                yesNo("Viernes"), yesNo("Sabado"), yesNo("Domingo")},
               {},
               {}};
    // A counter key. If its reference rows carry explicit cat_ide values, the server's sequence
    // must be moved with counterResyncStatements before the engine numbers new rows.
    t << Table{"TBL_CATEGORIA", {counter("cat_ide"), text("cat_nom", 100)}, {"cat_ide"}, {}};
    // ins_ide is ten characters wide here, as in the access log, against six in TBL_INSTITUCION.
    t << Table{"TBL_CENTROS",
               {counter("id"), text("ins_ide", 10), text("ins_homo", 6), text("ins_nombre", 100)},
               {"id"},
               {}};
    // No key, so duplicate course-competency rows are accepted.
    t << Table{"TBL_CompetenciasPorCurso",
               {text("IDCurso", 6), text("IDCompetencia", 255), longCol("Secuencia")},
               {},
               {}};
    // No key, like the course competencies.
    t << Table{"TBL_CompetenciasPorDiplomado",
               {longCol("Id_Tema"), text("IdCompetencia", 255), longCol("Secuencia")},
               {},
               {}};
    t << userTable("TBL_COORDINADORES", "cScreen");
    // Unlike TBL_Diplomados, the ID column is not a key, so duplicate course IDs are accepted.
    t << Table{"TBL_Cursos",
               {text("ID", 6), text("Nombre", 50), text("Descripcion", 255), text("IDProfesor", 6),
                yesNo("ParaTodosLosProfesores")},
               {},
               {}};
    // ID is the key, so it is NOT NULL and unique.
    t << Table{"TBL_Diplomados",
               {text("ID", 6), text("Nombre", 50), text("IDProfesor", 6), yesNo("ParaTodosLosProfesores")},
               {"ID"},
               {}};
    // No key. This table receives reference rows from reference::distribuidores.
    t << Table{"TBL_Distribuidores",
               {text("TerminacionDeID", 4), text("Version", 4), text("BaseDistribuidor", 50)},
               {},
               {}};
    // States are numbered within a country, so the key pairs country and state.
    t << Table{"TBL_ESTADOS",
               {longCol("NumeroDePais"), longCol("NumeroDeEstado"), text("NombreDeEstado", 255), text("Campo1", 255)},
               {"NumeroDePais", "NumeroDeEstado"},
               {}};
    // The key is the date column, not id, so each row needs a distinct non-null vGETDATE.
    t << Table{"TBL_GETDATE", {dateTime("vGETDATE"), longCol("id")}, {"vGETDATE"}, {}};
    // Groups are keyed by institution and group ID, like the users.
    t << Table{"TBL_GRUPOS",
               {text("gru_ins_ide", 6), text("gru_ide", 6), text("gru_nom", 100), text("gru_usu_ide", 6),
                dateTime("gru_fec_reg"), longCol("gru_sta_reg"), yesNo("NoEliminar"), yesNo("GrupoVirtual"),
                longCol("app_ide"), text("apl_nom", 255), text("Nivel", 10), yesNo("MostrarGuiaDeEstudio")},
               {"gru_ins_ide", "gru_ide"},
               {}};
    t << Table{"TBL_GruposPorCurso",
               {text("ID", 6), text("IDCurso", 6), text("IDGrupo", 6), dateTime("Fecha_Inicio"),
                dateTime("Fecha_Fin"), text("Instructor", 50), text("Comentarios", 255), text("AgendadoPor", 6),
                longCol("vou_acl")},
               {},
               {}};
    // Nivel is not in the key, so there is one row per application and question, whatever the
    // level.
    t << Table{"TBL_IncisosPorPregunta",
               {longCol("Aplicacion"), longCol("Pregunta"), text("Nivel", 1), longCol("Incisos")},
               {"Aplicacion", "Pregunta"},
               {}};
    // Keyed by ins_ide alone. ins_res comes before ins_ide here, while the distributor's
    // TBL_INSTITUCION puts ins_ide first.
    t << Table{"TBL_INSTITUCION",
               {text("ins_res", 6),
                text("ins_ide", 6),
                text("ins_nom", 255),
                text("ins_tip", 1),
                text("ins_log", 255),
                text("ins_cer", 255),
                text("ins_web", 255),
                longCol("ins_rec"),
                longCol("ins_mae"),
                longCol("ins_est"),
                dateTime("ins_fec_alta"),
                dateTime("ins_fec_reg"),
                longCol("ins_sta_reg"),
                yesNo("ins_del_aut"),
                longCol("con_diag"),
                longCol("con_eval"),
                longCol("con_acre"),
                longCol("ins_admin"),
                longCol("ins_DiasDeVigenciaDeAlumnos"),
                text("DescargarParametros", 1),
                dateTime("FechaDeUltimaSincronizacion"),
                integer("CentroPublico"),
                text("SubeBitacora", 1),
                text("SubeBitacoraPortables", 1),
                text("SubeTop5MasFallas", 1),
                text("SubeInfoResumen", 1),
                text("ins_tel", 255),
                yesNo("MostrarPublicidad"),
                dateTime("FechaPublicidad"),
                longCol("Pais"),
                longCol("Estado"),
                text("Sector", 16),
                yesNo("Cloud"),
                text("CadenaDeConexionCloud", 255),
                text("QuienFirma", 255),
                text("Puesto", 255),
                yesNo("ActivarExamenesMOS"),
                yesNo("auleon_PermitirEntrenamiento"),
                yesNo("auleon_MonitorearActividad"),
                yesNo("auleon_EsIDAuleon"),
                longCol("auleon_LimiteInferiorCursoEspecial"),
                longCol("auleon_LimiteSuperiorCursoEspecial")},
               {"ins_ide"},
               {}};
    // Mensaje is a memo: TEXT COLLATE NOCASE on Jet, citext on the server.
    t << Table{"TBL_MENSAJESDELPROFESOR",
               {counter("ID"), text("QuienEnvia", 6), dateTime("Del"), dateTime("Al"), text("Para", 1),
                text("IdMensajePara", 255), text("TituloDelMensaje", 255), memo("Mensaje"), text("URLAsociada", 255),
                yesNo("PrioridadAlta")},
               {"ID"},
               {}};
    // No foreign key ties IDMensaje to TBL_MENSAJESDELPROFESOR.ID. The copy order below only puts
    // the messages before their sightings.
    t << Table{"TBL_MENSAJESDELPROFESORVISTOS",
               {counter("Cronologico"), longCol("IDMensaje"), text("IDUsuario", 6), dateTime("Visto")},
               {"Cronologico"},
               {}};
    // Keyed by the one-character level ID.
    t << Table{"TBL_NIVELES", {text("IdDeNivel", 1), text("Nombre", 20), yesNo("Activo")}, {"IdDeNivel"}, {}};
    t << Table{"TBL_PAISES",
               {longCol("NumeroDePais"), text("NombreDePais", 255), text("Estado", 255)},
               {"NumeroDePais"},
               {}};
    // The columns come from platformParametersColumns, so this table and any other caller of that
    // function share one list and order.
    t << Table{"TBL_PARAMETROS", platformParametersColumns(), {"idconf"}, {}};
    // Keyed by the two-character profile ID.
    t << Table{"TBL_PERFIL", {text("per_ide", 2), text("per_des", 50)}, {"per_ide"}, {}};
    // No key: each ping is a free-standing row.
    t << Table{"TBL_PingOpciones",
               {dateTime("FechaYHora"), text("IDA10", 10), text("usu_ide", 6), text("Opcion", 50)},
               {},
               {}};
    t << userTable("TBL_PROFESORES", "cScreen");
    // The two campaign columns contain a space and a non-ASCII letter, which works because
    // quotedName always quotes. On the server they fold to lower case. Id is a plain long key, not
    // a counter.
    t << Table{"TBL_PUBLICIDAD",
               {longCol("Id"), integer("Tipo"), text("Ruta", 255), dateTime(QStringLiteral("Inicio campaña")),
                dateTime(QStringLiteral("Fin campaña")), yesNo("Activo"), integer("Perfil"), longCol("Hits"),
                text("URL", 255), yesNo("Boolean1"), text("Texto1", 255), dateTime("Fecha1"), longCol("Numero1"),
                longCol("Pais"), longCol("Estado"), longCol("Cobertura"), text("Sector", 1), longCol("Visto"),
                longCol("Clicks")},
               {"Id"},
               {}};
    // No key. res_sta is a byte (TINYINT on Jet, smallint on the server), and app_ide here is an
    // integer rather than the long used elsewhere.
    t << Table{"TBL_RESULTADOS",
               {text("res_vos_num", 12), dateTime("res_fec"), longCol("res_ipr"), longCol("res_inc"),
                longCol("res_sub"), text("res_res", 255), byteCol("res_sta"), memo("Pregunta"),
                text("ResultadoAcreditacion", 3), integer("app_ide")},
               {},
               {}};
    // The key ID is an integer: SMALLINT on Jet, smallint on the server.
    t << Table{"TBL_STATUS", {integer("ID"), text("Status", 15)}, {"ID"}, {}};
    // The key is a 255-character text, compared without regard to case on both engines.
    t << Table{"TBL_SUITES", {text("IdSuite", 255), text("NombreSuite", 255)}, {"IdSuite"}, {}};
    t << examTopicsTable("TBL_TemasDeDiplomadoPer");
    t << examTopicsTable("TBL_TEMASDEEXAMENPER");
    // Id is the single key and a counter, so Jet numbers it through the row id.
    t << Table{"TBL_TemasPorDiplomado",
               {counter("Id"), text("Id_Diplomado", 6), text("Nombre", 50), longCol("Secuencia")},
               {"Id"},
               {}};
    // Vou_Acl is a plain long key. TBL_VOUSIM and TBL_GruposPorCurso carry the same number in
    // vou_acl.
    t << Table{"TBL_TIPOEXAMEN",
               {longCol("Vou_Acl"), text("Descrip", 50), yesNo("Activo"), longCol("Orden"), text("Identificador", 255)},
               {"Vou_Acl"},
               {}};
    // Keyed by vos_num, twelve characters wide, the same width as TBL_RESULTADOS.res_vos_num.
    t << Table{"TBL_VOUSIM",
               {text("vos_num", 12),
                longCol("vos_sta"),
                longCol("vos_res"),
                text("vos_tmp", 10),
                text("vos_usu_ide", 6),
                dateTime("vos_fec"),
                dateTime("vos_fec_reg"),
                longCol("vos_sta_reg"),
                text("vos_age_folio", 6),
                text("vos_folio_acre", 6),
                yesNo("DesdePortable"),
                integer("vos_TiempoTotal"),
                integer("vos_Avance"),
                dateTime("vos_FechaDeImpresion"),
                longCol("app_ide"),
                text("apl_nom", 100),
                longCol("vou_acl"),
                text("descrip", 62),
                text("age_ver_exa", 1),
                text("age_cat_exa", 1),
                text("age_ins_ide", 6),
                text("age_gru_ide", 255),
                text("ComoTerminoElExamen", 20),
                text("age_sede", 255),
                text("age_obs", 255),
                text("UnidadesEvaluadas", 255),
                text("IDCurso", 6),
                yesNo("PublicadoEnInfoResumen"),
                text("NombreDeEvaluacion", 255),
                text("NombreDelGrupo", 100),
                text("NombreDelProfesor", 100)},
               {"vos_num"},
               {}};
    // Every table with the institution's own data, parents first; the first nineteen
    // in the order the upgrade falls back to when a file carries no order.
    const char* copyOrder[] = {
        "TBL_INSTITUCION", "TBL_COORDINADORES", "TBL_ADMINISTRADORES", "TBL_PROFESORES", "TBL_GRUPOS",
        "TBL_ALUMNOS", "TBL_ALUMNOSPORGRUPO", "TBL_AGENDADEEXAMENES", "TBL_TEMASDEEXAMENPER", "TBL_VOUSIM",
        "TBL_RESULTADOS", "TBL_CENTROS", "TBL_PUBLICIDAD", "TBL_Cursos", "TBL_CompetenciasPorCurso",
        "TBL_GruposPorCurso", "TBL_IncisosPorPregunta", "TBL_MENSAJESDELPROFESOR", "TBL_MENSAJESDELPROFESORVISTOS",
        "TBL_Diplomados", "TBL_TemasPorDiplomado", "TBL_AgendaDeDiplomados", "TBL_TemasDeDiplomadoPer",
        "TBL_CompetenciasPorDiplomado", "TBL_AplicacionesPorProfesor", "TBL_Calendario", "TBL_BITACORA",
        "TBL_BitacoraDeAccesos", "TBL_PingOpciones"};
    // Numbers are handed out only on a match, so they stay consecutive: the 29 listed tables get 0
    // to 28.
    int order = 0;
    // Matching ignores case, so the upper-case names in the list still find tables such as
    // TBL_AGENDADEEXAMENES.
    for (const char* name : copyOrder)
        for (Table& table : t)
            if (table.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) table.copyOrder = order++;
    // Tables missing from the list are left untouched by the loop. These are the parameter, lookup
    // and catalogue tables that receive reference rows in platformSchema.
    return t;
}

}  // namespace

// idconf is a counter and the table's only key, so on Jet it becomes the row id. PlatformProfile
// reads PerfilPlataforma, VersionPlataforma (a one-character text it converts with toInt),
// Plataforma, Boolean2 and EsquemaContratado from these columns.
QList<Column> platformParametersColumns() {
    return {counter("idconf"),
            integer("CalMin"),
            longCol("Plataforma"),
            text("IdSinc", 1),
            dateTime("UltimaDesc"),
            text("Concentradora", 100),
            text("QuienFirma", 50),
            text("Puesto", 50),
            byteCol("TiempoPorPregunta"),
            text("NPPE", 5),
            yesNo("MostrarAdvertenciaDeLibrerias"),
            yesNo("BaseRespaldo"),
            longCol("TiempoMCAS"),
            text("CadenaDeConexion", 255),
            text("Testo1", 255),
            text("Testo2", 255),
            text("Testo3", 255),
            yesNo("Boolean1"),
            yesNo("Boolean2"),
            yesNo("Boolean3"),
            longCol("Entero1"),
            longCol("Entero2"),
            longCol("Entero3"),
            dateTime("Fecha1"),
            dateTime("Fecha2"),
            dateTime("Fecha3"),
            text("Synchronized", 1),
            text("FirstTime", 1),
            text("PerfilPlataforma", 1),
            text("IdiomaPlataforma", 1),
            text("VersionPlataforma", 1),
            text("QuienFirma2", 255),
            text("Puesto2", 255),
            text("TextoLibre1", 255),
            text("TextoLibre2", 255),
            yesNo("ActivarExamenesMOS"),
            yesNo("ActivarVerificacionDeUltimasVersiones"),
            yesNo("RecordatorioParaHacerRespaldosDeLaBDLocal"),
            dateTime("FechaDeUltimaDescargaInfoResumen"),
            text("EsquemaContratado", 1),
            text("UsarDosFirmasEnLasCertificaciones", 1),
            longCol("TiempoPorPreguntaAcademic"),
            longCol("LimiteInferiorAcademic"),
            longCol("LimiteSuperiorAcademic"),
            longCol("TiempoPorPreguntaAcademicCertificacion"),
            longCol("LimiteInferiorAcademicCertificacion"),
            longCol("LimiteSuperiorAcademicCertificacion"),
            longCol("TiempoPorPreguntaBusiness"),
            longCol("LimiteInferiorBusiness"),
            longCol("LimiteSuperiorBusiness"),
            longCol("TiempoPorPreguntaBusinessCertificacion"),
            longCol("LimiteInferiorBusinessCertificacion"),
            longCol("LimiteSuperiorBusinessCertificacion"),
            longCol("DiasParaActualizarParametros"),
            yesNo("ElProfesorPuedeActualizarParametros"),
            yesNo("ElProfesorPuedeGenerarConstancias"),
            longCol("CoordinaIDs"),
            yesNo("HabilitarEvaluaciones"),
            yesNo("HabilitarAcreditaciones"),
            yesNo("HabilitarCertificaciones"),
            yesNo("HabilitarDiplomados"),
            yesNo("MostrarOtrosCursosDisponibles"),
            yesNo("PingError"),
            yesNo("GrabarBitacoraDeAccesos"),
            yesNo("PermitirAlumnoCambiarContrasena"),
            yesNo("ImprimirLogoZIV"),
            yesNo("ImprimirLogoIntel"),
            yesNo("HabilitarGuiaDeEstudio"),
            yesNo("SubirExamenesAplicadosYCalificaciones"),
            yesNo("ImprimirLogoInstitucion")};
}

// A function-local static is built once, on the first call, and later calls return the same
// object. Its reference rows are listed in the order shown, with TBL_INSTITUCION getting reference
// rows while also being the first table copied.
const DatabaseSchema& platformSchema() {
    static const DatabaseSchema schema{
        "platform",
        platformTables(),
        {reference::parametros(), reference::niveles(), reference::perfil(), reference::status(),
         reference::tipoExamen(), reference::categoria(), reference::suites(), reference::paises(),
         reference::estados(), reference::aplicacion(), reference::institucion(), reference::getDate(),
         reference::distribuidores(QStringLiteral("2020"))}};
    return schema;
}

}  // namespace vx::schema

// Reference rows of the smaller platform tables.
#include <QHash>
#include <stdexcept>

#include "database/schema/Reference.h"

namespace vx::schema::reference {

namespace {

// A one-row table given by column name; Yes/No columns not named are False, other
// columns not named are Null.
TableRows singleRow(const QString& table, const QList<Column>& columns, const QHash<QString, QVariant>& values) {
    // Starts with one empty row that the loop fills column by column.
    TableRows r{table, {}, {{}}};
    // Counts the hash entries that matched a column, so names that match nothing can be detected
    // after the loop.
    int used = 0;
    // Column order, and therefore value order in the INSERT, follows the columns list, not the
    // hash.
    for (const Column& c : columns) {
        r.columns << c.name;
        // constFind is an exact, case-sensitive match, unlike Table::column; a key differing only
        // in case counts as unmatched.
        auto it = values.constFind(c.name);
        if (it != values.constEnd()) {
            r.rows[0] << *it;
            ++used;
        } else {
            // An unnamed Yes/No column gets false and any other type gets an invalid QVariant, the
            // Null described above.
            r.rows[0] << (c.type == ColumnType::YesNo ? QVariant(false) : QVariant());
        }
    }
    // For example, values {"idconf", "Foo"} with no Foo column give used 1 against size 2 and
    // throw. This error is std::logic_error, not vx::Error.
    if (used != values.size()) throw std::logic_error("reference row names a column its table lacks");
    return r;
}

}  // namespace

// With no time spec given, Qt builds this QDateTime in local time.
QDateTime zeroDate() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

// Values are keyed by column name, so adding an entry whose name is missing from
// platformParametersColumns makes singleRow throw. Columns omitted here become Null or false. Each
// QVariant keeps the type written, so "0" is text while 0 is an integer.
TableRows parametros() {
    const QString empty = QStringLiteral("");
    const QHash<QString, QVariant> v = {
        {"idconf", 1},
        {"CalMin", 800},
        {"Plataforma", 2049},
        {"IdSinc", "0"},
        {"UltimaDesc", QDateTime(QDate(2010, 2, 8), QTime(12, 56, 24))},
        {"Concentradora", QStringLiteral("Veltrano Soluciones Educativas, S.A. de C.V.")},
        {"QuienFirma", empty},
        {"Puesto", empty},
        {"TiempoPorPregunta", 90},
        {"NPPE", "20-24"},
        {"TiempoMCAS", 3000},
        {"CadenaDeConexion", empty},
        {"Testo1", empty},
        {"Testo2", empty},
        {"Testo3", empty},
        {"Entero1", 0},
        {"Entero2", 0},
        {"Entero3", 0},
        {"Fecha1", zeroDate()},
        {"Fecha2", zeroDate()},
        {"Fecha3", zeroDate()},
        {"Synchronized", "0"},
        {"FirstTime", "1"},
        {"PerfilPlataforma", "A"},
        {"IdiomaPlataforma", "1"},
        {"VersionPlataforma", "1"},
        {"UsarDosFirmasEnLasCertificaciones", "0"},
        {"TiempoPorPreguntaAcademic", 90},
        {"LimiteInferiorAcademic", 18},
        {"LimiteSuperiorAcademic", 22},
        {"TiempoPorPreguntaAcademicCertificacion", 220},
        {"LimiteInferiorAcademicCertificacion", 12},
        {"LimiteSuperiorAcademicCertificacion", 15},
        {"TiempoPorPreguntaBusiness", 120},
        {"LimiteInferiorBusiness", 18},
        {"LimiteSuperiorBusiness", 22},
        {"TiempoPorPreguntaBusinessCertificacion", 235},
        {"LimiteInferiorBusinessCertificacion", 12},
        {"LimiteSuperiorBusinessCertificacion", 14},
        {"DiasParaActualizarParametros", 30},
        {"CoordinaIDs", 0},
        {"RecordatorioParaHacerRespaldosDeLaBDLocal", true},
        {"PermitirAlumnoCambiarContrasena", true},
        {"ImprimirLogoInstitucion", true},
    };
    return singleRow("TBL_PARAMETROS", platformParametersColumns(), v);
}

// Four levels keyed by one-letter strings; only "A" starts active.
TableRows niveles() {
    return {"TBL_NIVELES",
            {"IdDeNivel", "Nombre", "Activo"},
            {{"A", "Academic", true}, {"B", "Business", false}, {"P", "Profesional", false}, {"R", "Primaria", false}}};
}

// Profile ids are two-character strings, so the leading zero is kept; the numbering has gaps.
TableRows perfil() {
    return {"TBL_PERFIL",
            {"per_ide", "per_des"},
            {{"03", "Alumno"},
             {"04", "Profesor"},
             {"05", QStringLiteral("Administrador de Institución")},
             {"07", QStringLiteral("Coordinador de Institución")},
             {"08", "Master"}}};
}

// Numeric ids 0 to 3, in ascending order.
TableRows status() {
    return {"TBL_STATUS", {"ID", "Status"}, {{0, "Normal"}, {1, "Nuevo"}, {2, "Actualizado"}, {3, "Eliminado"}}};
}

TableRows tipoExamen() {
    // Argument order matches the five column names, and the description and identifier go through
    // fromUtf8 for the accented text.
    auto row = [](int acl, const char* descrip, bool activo, int orden, const char* id) {
        return QVariantList{acl, QString::fromUtf8(descrip), activo, orden, QString::fromUtf8(id)};
    };
    // Neither Orden nor Identificador is unique here: ids 0 and 8 both have Orden 0, and ids 10 to
    // 13 share "E". Vou_Acl has gaps (9 and 14 to 96 are absent).
    return {"TBL_TIPOEXAMEN",
            {"Vou_Acl", "Descrip", "Activo", "Orden", "Identificador"},
            {row(0, "Evaluación Diagnóstica", true, 0, "I"),
             row(1, "Evaluación Parcial", true, 1, "P"),
             row(2, "Evaluación General", true, 2, "G"),
             row(3, "Certificación", true, 6, "C"),
             row(4, "2a. Oportunidad de Certificación", true, 7, "2"),
             row(5, "Acreditación", true, 3, "A"),
             row(6, "2a. Oportunidad de Acreditación", true, 4, "1"),
             row(7, "Previa de Certificación", true, 5, "K"),
             row(8, "Evaluación Diagnóstica", false, 0, "U"),
             row(10, "Entrenamiento MOS Core Parte 1", false, 8, "E"),
             row(11, "Entrenamiento MOS Core Parte 2", false, 9, "E"),
             row(12, "Entrenamiento MOS Expert Parte 1", false, 10, "E"),
             row(13, "Entrenamiento MOS Expert Parte 2", false, 11, "E"),
             row(97, "Record de curso especial", false, 97, "Y"),
             row(98, "Evaluación de curso especial", false, 98, "X"),
             row(99, "Certificación DEMO", false, 99, "D"),
             row(100, "Evaluación Diagnóstica de curso especial", false, 1, "H"),
             row(101, "Evaluación General de curso especial", false, 3, "J"),
             row(102, "2a. Oportunidad Evaluación de curso especial", false, 102, "3"),
             row(103, "Evaluación Parcial de curso especial", false, 2, "T")}};
}

// Seven categories with ids 1 to 7; names with accents use QStringLiteral.
TableRows categoria() {
    return {"TBL_CATEGORIA",
            {"cat_ide", "cat_nom"},
            {{1, "Lecturas"},
             {2, QStringLiteral("Vídeos")},
             {3, "Manuales"},
             {4, QStringLiteral("Prácticas")},
             {5, QStringLiteral("Evaluación")},
             {6, QStringLiteral("Dinámicas")},
             {7, "Estrategias E-A"}}};
}

// IdSuite values are strings and are inserted in the listed order rather than sorted. Some names
// appear under two ids, such as "0" and "100".
TableRows suites() {
    return {"TBL_SUITES",
            {"IdSuite", "NombreSuite"},
            {{"0", "Microsoft Office Lite"},
             {"100", "Microsoft Office Lite"},
             {"1", "Microsoft Office Full"},
             {"101", "Microsoft Office Full"},
             {"200", "Adobe CS5 Lite"},
             {"201", "Adobe CS5 Full"},
             {"300", "Premium Lite"},
             {"301", "Premium Full"},
             {"401", "Microsoft Word"},
             {"402", "Microsoft Excel"},
             {"403", "Microsoft Power Point"},
             {"404", "Adobe Flash"},
             {"405", "Adobe Dreamweaver"},
             {"406", "Adobe Photoshop"}}};
}

TableRows paises() {
    // Argument order matches the three columns; Estado holds the word each country uses for its
    // first-level regions.
    auto row = [](int n, const char* name, const char* region) {
        return QVariantList{n, QString::fromUtf8(name), QString::fromUtf8(region)};
    };
    // These NumeroDePais values are the keys that kRegions in ReferenceEstados.cpp numbers its
    // regions under.
    return {"TBL_PAISES",
            {"NumeroDePais", "NombreDePais", "Estado"},
            {row(34, "España", "Provincia"),
             row(51, "Perú", "Departamento"),
             row(52, "México", "Estado"),
             row(53, "Cuba", "Provincia"),
             row(54, "Argentina", "Provincia"),
             row(56, "Chile", "Región"),
             row(57, "Colombia", "Departamento"),
             row(58, "Venezuela", "Estado"),
             row(263, "Otro", "Provincia"),
             row(502, "Guatemala", "Departamento"),
             row(503, "El Salvador", "Departamento"),
             row(504, "Honduras", "Departamento"),
             row(505, "Nicaragua", "Departamento"),
             row(506, "Costa Rica", "Provincia"),
             row(507, "Panamá", "Provincia"),
             row(565, "Paraguay", "Departamento"),
             row(591, "Bolivia", "Departamento"),
             row(593, "Ecuador", "Provincia"),
             row(598, "Uruguay", "Departamento"),
             row(809, "República Dominicana", "Provincia")}};
}

// Unlike singleRow, only the listed names become INSERT columns, and they are not checked here.
// insertRows later matches them case-insensitively against the schema and throws vx::Error on a
// name the table lacks.
TableRows institucion() {
    // Columns not named stay Null; its Yes/No columns start False.
    const QList<QPair<const char*, QVariant>> v = {
        {"ins_res", "R00001"},
        {"ins_ide", "I00002"},
        {"ins_nom", QStringLiteral("Escriba el nombre de la Institución")},
        {"ins_tip", "L"},
        {"ins_web", "www.institucion.example"},
        {"ins_sta_reg", 1},
        {"con_diag", 1},
        {"con_eval", 100},
        {"con_acre", 100},
        {"ins_admin", 1},
        {"ins_DiasDeVigenciaDeAlumnos", 365},
        {"DescargarParametros", "1"},
        {"CentroPublico", 0},
        {"Cloud", false},
        {"auleon_PermitirEntrenamiento", true},
        {"auleon_LimiteInferiorCursoEspecial", 20},
        {"auleon_LimiteSuperiorCursoEspecial", 50},
    };
    // One empty row, filled in step with the column list so both stay the same length.
    TableRows r{"TBL_INSTITUCION", {}, {{}}};
    // The pairs' list order becomes the INSERT's column order.
    for (const auto& [name, value] : v) {
        r.columns << QString::fromLatin1(name);
        r.rows[0] << value;
    }
    return r;
}

// A single row holding zeroDate() with id 1.
TableRows getDate() { return {"TBL_GETDATE", {"vGETDATE", "id"}, {{zeroDate(), 1}}}; }

// Builds one row per channel, each carrying the same version passed in by the caller.
TableRows distribuidores(const QString& version) {
    TableRows r{"TBL_Distribuidores", {"TerminacionDeID", "Version", "BaseDistribuidor"}, {}};
    // Each entry pairs an ID ending with a database name; the rows are inserted in this order.
    const char* channels[][2] = {
        {"01KR", "vx_dist_membresias"},
        {"00MX", "vx_dist_mexico"},
        {"00LA", "vx_dist_latinoamerica"},
        {"00ES", "vx_dist_espana"},
    };
    for (const auto& ch : channels)
        r.rows << QVariantList{QString::fromLatin1(ch[0]), version, QString::fromLatin1(ch[1])};
    return r;
}

}  // namespace vx::schema::reference

// The applications and courses the platform teaches. Study-material prefixes are
// "VXREC" + kind (E exercise module, L reading, P practice, V video, I individual
// evaluation) + application letter + version digits; reading, practice and video
// prefixes end in "_". The question files use a two-letter code + version + "Q".
#include "database/schema/Reference.h"

namespace vx::schema::reference {

namespace {

// One course of TBL_APLICACION; letter, version and code together decide every string that
// aplicacion() generates for the row.
struct App {
    int key;
    const char* name;
    const char* nomenclatura;
    const char* suite;
    char letter;          // 0: the row has no study material of its own
    const char* version;
    const char* code;     // question-file code
    const char* sharedVersion = nullptr;  // exercise module and readings of another version
};

// Suite names shared by several rows; each is stored as app_suite.
const char* const kOffice2010 = "Microsoft Office 2010";
const char* const kOffice2013 = "Microsoft Office 2013";
const char* const kOffice2016 = "Microsoft Office 2016";
const char* const kOffice2019 = "Microsoft Office 2019";
const char* const kOffice365 = "Microsoft Office 365";

// key becomes app_ide unchanged, and rows are inserted in this order; the keys have gaps. The same
// letter and code recur across versions (letter 'F' with versions "50", "55", "60" and "70"), so
// the version digits are what keep the prefixes apart.
const App kApps[] = {
    {13, "Word 2010", "Word", kOffice2010, 'W', "10", "WD"},
    // Excel 2010 uses the exercise module and readings of Excel 2013.
    {14, "Excel 2010", "Excel", kOffice2010, 'E', "10", "EC", "13"},
    {15, "Power Point 2010", "Power Point", kOffice2010, 'P', "10", "PP"},
    {21, "Access 2010", "Access", kOffice2010, 'A', "10", "AC"},
    {25, "Outlook 2010", "Outlook", kOffice2010, 'O', "10", "OL"},
    {26, "Project 2010", "Project", kOffice2010, 'R', "10", "PJ"},
    {27, "Photoshop CS5", "Photoshop", "Adobe CS5", 'H', "50", "PS"},
    {28, "Flash CS5", "Flash", "Adobe CS5", 'F', "50", "FL"},
    {29, "Dreamweaver CS5", "Dreamweaver", "Adobe CS5", 'D', "50", "DW"},
    {30, "Flash CS5.5", "Flash", "Adobe CS5.5", 'F', "55", "FL"},
    {31, "Dreamweaver CS5.5", "Dreamweaver", "Adobe CS5.5", 'D', "55", "DW"},
    {40, "Word 2013", "Word", kOffice2013, 'W', "13", "WD"},
    {41, "Excel 2013", "Excel", kOffice2013, 'E', "13", "EC"},
    {42, "Power Point 2013", "Power Point", kOffice2013, 'P', "13", "PP"},
    {43, "Access 2013", "Access", kOffice2013, 'A', "13", "AC"},
    {44, "Outlook 2013", "Outlook", kOffice2013, 'O', "13", "OL"},
    {50, "Photoshop CS6", "Photoshop", "Adobe CS6", 'H', "60", "PS"},
    {51, "Flash CS6", "Flash", "Adobe CS6", 'F', "60", "FL"},
    {52, "Dreamweaver CS6", "Dreamweaver", "Adobe CS6", 'D', "60", "DW"},
    {55, "Word 2016", "Word", kOffice2016, 'W', "16", "WD"},
    {56, "Excel 2016", "Excel", kOffice2016, 'E', "16", "EC"},
    {57, "Power Point 2016", "Power Point", kOffice2016, 'P', "16", "PP"},
    {58, "Access 2016", "Access", kOffice2016, 'A', "16", "AC"},
    {59, "Outlook 2016", "Outlook", kOffice2016, 'O', "16", "OL"},
    {60, "Project 2016", "Project", kOffice2016, 'R', "16", "PJ"},
    {61, "Power Query", "Power Query", "Business Intelligence", 'Q', "01", "PQ"},
    {62, "Power Pivot", "Power Pivot", "Business Intelligence", 'T', "01", "PV"},
    {63, "Fundamentos de programación", "Fundamentos de programación", "Programación", 'G', "01", "FP"},
    {64, "Programación Orientada a Objetos", "Programación Orientada a Objetos", "Programación", 'B', "01", "PO"},
    {65, "Fundamentos de páginas web", "Fundamentos de páginas web", "Desarrollo Web", 'M', "01", "PW"},
    {66, "Photoshop CC", "Photoshop", "Adobe CC", 'H', "70", "PS"},
    {67, "Dreamweaver CC", "Dreamweaver", "Adobe CC", 'D', "70", "DW"},
    {68, "Flash CC", "Flash", "Adobe CC", 'F', "70", "FL"},
    {69, "Word 2019", "Word", kOffice2019, 'W', "19", "WD"},
    {70, "Excel 2019", "Excel", kOffice2019, 'E', "19", "EC"},
    {71, "Power Point 2019", "Power Point", kOffice2019, 'P', "19", "PP"},
    {72, "Access 2019", "Access", kOffice2019, 'A', "19", "AC"},
    {73, "Word 365", "Word", kOffice365, 'W', "65", "WD"},
    {75, "Excel 365", "Excel", kOffice365, 'E', "65", "EC"},
    {76, "Power Point 365", "Power Point", kOffice365, 'P', "65", "PP"},
    {77, "Outlook 365", "Outlook", kOffice365, 'O', "65", "OL"},
    {98, "Diplomados", "Diplomados", "Diplomados", 0, "", ""},
};

// Joins the fixed "VXREC", the kind letter, the row's letter and the given version digits, plus an
// optional trailing underscore. For example, kind 'L', letter 'W', version "10" and underscore
// give "VXRECLW10_". fromLatin1 suffices because every piece is ASCII.
QString prefix(char kind, const App& a, const char* version, bool underscore) {
    // Rows whose letter is 0 get an empty but non-null string for every prefix, instead of a bare
    // "VXREC" plus kind.
    if (!a.letter) return QStringLiteral("");
    return QStringLiteral("VXREC") + QChar::fromLatin1(kind) + QChar::fromLatin1(a.letter) +
           QString::fromLatin1(version) + (underscore ? QStringLiteral("_") : QString());
}

}  // namespace

// Emits one row per kApps entry, with eleven values in the same order as the eleven column names.
// insertRows rejects the whole table if a row's count ever differs.
TableRows aplicacion() {
    TableRows r{"TBL_APLICACION",
                {"app_ide", "apl_nom", "Nomenclatura", "app_suite", "Nomenclatura_modulo", "Nomenclatura_lectura",
                 "Nomenclatura_practica", "Nomenclatura_video", "Nomenclatura_archivo", "Nomenclatura_individual",
                 "FechaUltimaActualizacion"},
                {}};
    for (const App& a : kApps) {
        // Only the exercise-module and reading prefixes follow the shared version; practice,
        // video, question file and individual evaluation use the row's own. For key 14, shared is
        // "13", so the module prefix is "VXRECEE13" and the reading "VXRECLE13_", while practice
        // is "VXRECPE10_" and individual "VXRECIE10".
        const char* shared = a.sharedVersion ? a.sharedVersion : a.version;
        // The question file always uses the row's own version, even when material is shared, so
        // key 14 gives "EC10Q". Rows without a letter get an empty string.
        const QString archivo =
            a.letter ? QString::fromLatin1(a.code) + QString::fromLatin1(a.version) + QStringLiteral("Q") : QStringLiteral("");
        // Name, nomenclature and suite go through fromUtf8 because they hold accented characters.
        // FechaUltimaActualizacion is the same literal for every row.
        r.rows << QVariantList{a.key,
                               QString::fromUtf8(a.name),
                               QString::fromUtf8(a.nomenclatura),
                               QString::fromUtf8(a.suite),
                               prefix('E', a, shared, false),
                               prefix('L', a, shared, true),
                               prefix('P', a, a.version, true),
                               prefix('V', a, a.version, true),
                               archivo,
                               prefix('I', a, a.version, false),
                               QStringLiteral("20150101")};
    }
    return r;
}

}  // namespace vx::schema::reference

/*
 * Validates, reads from CSV and inserts platform user accounts. readUsersCsv turns rows into
 * UserSpec values and checks each with userProblem. addUsers checks them again and reads the
 * institution plus the IDs and logins already in TBL_ALUMNOS. It then reserves named IDs and
 * logins and numbers the rest from the highest ID per letter. Finally it writes every account in
 * one transaction: into TBL_ALUMNOS, plus TBL_PROFESORES or TBL_COORDINADORES by kind.
 */
#include "Users.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "AdminError.h"
#include "db/Connection.h"
#include "platform/Error.h"

namespace vxadmin {

namespace {

// Column widths of the user tables.
constexpr int kLoginWidth = 100;
// Widths are compared with QString::size, that is, in UTF-16 code units.
constexpr int kPasswordWidth = 20;
constexpr int kNameWidth = 50;
constexpr int kEmailWidth = 100;

// Named accounts that nextId never hands out; C00001 also goes into TBL_ADMINISTRADORES.
const QString kCoordinatorBuiltIn = QStringLiteral("C00001");
const QString kTeacherBuiltIn = QStringLiteral("P00001");

QString profileCode(UserKind kind) {
    switch (kind) {
        case UserKind::Student: return QStringLiteral("03");
        case UserKind::Teacher: return QStringLiteral("04");
        case UserKind::Coordinator: return QStringLiteral("07");
    }
    return {};
}

// userProblem refuses these three characters in logins and passwords.
bool hasLoginStrippedCharacter(const QString& s) {
    return s.contains('\'') || s.contains('*') || s.contains('=');
}

// Prefix for error texts, such as "users.csv:7: ", when the spec came from a file.
QString where(const UserSpec& u) { return u.origin.isEmpty() ? QString() : u.origin + ": "; }

// One CSV record split into fields; false on an unterminated quote.
bool splitCsvLine(const QString& line, QChar separator, QStringList* fields) {
    // A quote opens a field only when the text before it is blank, and that blank is then dropped;
    // inside quotes, a doubled quote stands for one quote. A quoted field is kept untrimmed,
    // including any text after its closing quote, while other fields are trimmed. Example with
    // ',': x, "a,b" ,y gives x, then a,b followed by the space after the quote, then y.
    fields->clear();
    QString field;
    bool quoted = false, wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == '"' && field.trimmed().isEmpty()) {
            quoted = wasQuoted = true;
            field.clear();
        } else if (c == separator) {
            *fields << (wasQuoted ? field : field.trimmed());
            field.clear();
            wasQuoted = false;
        } else {
            field += c;
        }
    }
    // A line that ends inside quotes is refused, so a quoted field cannot span lines.
    if (quoted) return false;
    *fields << (wasQuoted ? field : field.trimmed());
    return true;
}

bool parseYesNo(const QString& text, bool* value) {
    const QString t = text.trimmed().toLower();
    // Empty counts as no, so a missing confirmed column leaves accounts unconfirmed.
    if (t.isEmpty() || t == "0" || t == "no" || t == "false" || t == "n") return *value = false, true;
    if (t == "1" || t == "yes" || t == "si" || t == QStringLiteral("sí") || t == "true" || t == "y" || t == "s")
        return *value = true, true;
    return false;
}

// The state that addUsers checks against and updates while it reserves IDs and logins; highest
// holds the largest number seen for each ID letter.
struct ExistingUsers {
    QString institution;
    // Used when the institution row leaves its validity days null.
    int validityDays = 365;
    QSet<QString> ids;     // upper case
    QSet<QString> logins;  // lower case: the engines compare texts without regard to case
    QHash<QChar, int> highest;
};

ExistingUsers readExisting(vx::db::Connection& db) {
    ExistingUsers e;
    // The login takes the institution of the newest registration.
    auto ins = db.execute(QStringLiteral(
        "SELECT ins_ide, ins_DiasDeVigenciaDeAlumnos FROM TBL_INSTITUCION ORDER BY ins_fec_alta DESC"));
    // Without an institution row there is nothing to attach users to, so the call stops here.
    if (ins.eof()) throw AdminError("la base de datos no tiene institución; créala primero");
    e.institution = ins["ins_ide"].text().trimmed().toUpper();
    if (!ins["ins_DiasDeVigenciaDeAlumnos"].isNull()) e.validityDays = ins["ins_DiasDeVigenciaDeAlumnos"].toInt();
    ins.close();

    // addUsers puts every kind of account in TBL_ALUMNOS, so IDs and logins are read from that
    // table alone.
    auto rs = db.execute(QStringLiteral("SELECT usu_ide, usu_usu FROM TBL_ALUMNOS"));
    for (; !rs.eof(); rs.moveNext()) {
        const QString id = rs["usu_ide"].text().trimmed().toUpper();
        e.ids.insert(id);
        e.logins.insert(rs["usu_usu"].text().trimmed().toLower());
        bool ok = false;
        // E00042 raises highest['E'] to 42. An ID whose rest is not a number is still counted as
        // taken, but it does not affect numbering.
        const int n = id.mid(1).toInt(&ok);
        if (!id.isEmpty() && ok) e.highest[id[0]] = std::max(e.highest.value(id[0]), n);
    }
    return e;
}

// Example: with no teachers yet, highest['P'] is 0, the max with 1 gives 1, and the first free ID
// is P00002; students start at E00001. Reserved named IDs are skipped, and highest moves to the
// number handed out so the next call starts above it. Past 99999, five digits no longer suffice.
QString nextId(ExistingUsers& e, UserKind kind) {
    const QChar letter = kindLetter(kind);
    // Number 1 of teachers and coordinators belongs to the built-in accounts.
    int n = std::max(e.highest.value(letter), kind == UserKind::Student ? 0 : 1) + 1;
    for (;; ++n) {
        if (n > 99999) throw AdminError("no quedan IDs libres de " + kindName(kind));
        const QString id = letter + QStringLiteral("%1").arg(n, 5, 10, QChar('0'));
        if (!e.ids.contains(id)) {
            e.highest[letter] = n;
            return id;
        }
    }
}

// The tables that hold the account besides TBL_ALUMNOS.
QStringList extraTables(const QString& id, UserKind kind) {
    // Chosen by ID before kind; userProblem makes a named C00001 a coordinator.
    if (id == kCoordinatorBuiltIn) return {QStringLiteral("TBL_COORDINADORES"), QStringLiteral("TBL_ADMINISTRADORES")};
    if (kind == UserKind::Coordinator) return {QStringLiteral("TBL_COORDINADORES")};
    if (kind == UserKind::Teacher) return {QStringLiteral("TBL_PROFESORES")};
    return {};
}

// Login and password are stored as given, since userProblem has already refused surrounding
// spaces. Names and email are trimmed, and confirmed fills usu_aut.
void insertUser(vx::db::Connection& db, const QString& table, const QString& institution, const QString& id,
                const UserSpec& u, const QDateTime& registered, const QDateTime& validUntil) {
    // Colour scheme 1 is the panels' default; the session columns start free.
    db.execute(QStringLiteral("INSERT INTO %1 (usu_ins_ide, usu_ide, usu_per_ide, usu_ape, usu_nom, usu_cor, usu_usu, "
                              "usu_con, usu_fec_alta, usu_seg, usu_hab, usu_sta_reg, usu_aut, usu_FechaVigencia, "
                              "cRojo, cVerde, cAzul, Sesion, MAC) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                   .arg(table),
               {institution, id, profileCode(u.kind), u.surname.trimmed(), u.name.trimmed(), u.email.trimmed(),
                u.login, u.password, registered, 0, 1, 0, u.confirmed, validUntil, 1, 0, 0, false, QString()});
}

}  // namespace

bool parseUserKind(const QString& text, UserKind* kind) {
    const QString t = text.trimmed().toLower();
    // Accepts English, Spanish and one-letter forms without regard to case; kind is untouched on
    // false.
    if (t == "student" || t == "alumno" || t == "e") return *kind = UserKind::Student, true;
    if (t == "teacher" || t == "profesor" || t == "p") return *kind = UserKind::Teacher, true;
    if (t == "coordinator" || t == "coordinador" || t == "c") return *kind = UserKind::Coordinator, true;
    return false;
}

QChar kindLetter(UserKind kind) {
    switch (kind) {
        case UserKind::Student: return 'E';
        case UserKind::Teacher: return 'P';
        case UserKind::Coordinator: return 'C';
    }
    // Not reached for the three enumerators.
    return 'E';
}

QString kindName(UserKind kind) {
    switch (kind) {
        case UserKind::Student: return QStringLiteral("alumno");
        case UserKind::Teacher: return QStringLiteral("profesor");
        case UserKind::Coordinator: return QStringLiteral("coordinador");
    }
    return {};
}

// Returns the first problem found in the order below, or an empty text when the spec can be
// stored. The ID is optional, but a given ID must be the kind's letter and five digits that are
// not all zero, so E00000 is refused.
QString userProblem(const UserSpec& u) {
    static const QRegularExpression idFormat(QStringLiteral("^[A-Z][0-9]{5}$"));
    if (!u.id.isEmpty()) {
        if (!idFormat.match(u.id).hasMatch())
            return "el ID de usuario '" + u.id + "' no es una letra seguida de cinco dígitos";
        if (u.id[0] != kindLetter(u.kind))
            return "el ID de usuario " + u.id + " no empieza con " + kindLetter(u.kind) + ", la letra de " + kindName(u.kind);
        if (u.id.mid(1).toInt() == 0) return "el ID de usuario " + u.id + " no tiene número";
    }
    if (u.login.trimmed().isEmpty()) return QStringLiteral("el nombre de usuario está vacío");
    if (u.login != u.login.trimmed()) return QStringLiteral("el nombre de usuario empieza o termina con espacios");
    if (hasLoginStrippedCharacter(u.login)) return QStringLiteral("el nombre de usuario contiene ', * o =, que el inicio de sesión descarta");
    if (u.login.size() > kLoginWidth) return QStringLiteral("el nombre de usuario tiene más de %1 caracteres").arg(kLoginWidth);
    if (u.password.isEmpty()) return QStringLiteral("la contraseña está vacía");
    if (u.password != u.password.trimmed()) return QStringLiteral("la contraseña empieza o termina con espacios");
    if (hasLoginStrippedCharacter(u.password)) return QStringLiteral("la contraseña contiene ', * o =, que el inicio de sesión descarta");
    if (u.password.size() > kPasswordWidth)
        return QStringLiteral("la contraseña tiene más de %1 caracteres").arg(kPasswordWidth);
    if (u.name.trimmed().isEmpty()) return QStringLiteral("el nombre está vacío");
    if (u.name.trimmed().size() > kNameWidth) return QStringLiteral("el nombre tiene más de %1 caracteres").arg(kNameWidth);
    if (u.surname.trimmed().size() > kNameWidth)
        return QStringLiteral("los apellidos tienen más de %1 caracteres").arg(kNameWidth);
    if (u.email.trimmed().size() > kEmailWidth)
        return QStringLiteral("el correo tiene más de %1 caracteres").arg(kEmailWidth);
    return {};
}

QList<UserSpec> readUsersCsv(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw AdminError("no se puede leer " + path + ": " + f.errorString());
    QString text = QString::fromUtf8(f.readAll());
    // A leading byte order mark would otherwise stick to the first header name.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    // Splitting on \n and then chopping a trailing \r reads both LF and CRLF files.
    const QStringList lines = text.split('\n');

    auto fail = [&](int line, const QString& problem) {
        throw AdminError(QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(problem));
    };

    int headerLine = 0;
    QStringList header;
    QChar separator = ',';
    QList<UserSpec> users;
    for (int i = 0; i < lines.size(); ++i) {
        // Error line numbers are those of the file, blank lines included.
        const int lineNo = i + 1;
        QString line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        if (line.trimmed().isEmpty()) continue;

        if (!headerLine) {
            headerLine = lineNo;
            // The separator is chosen once, from the header: "kind;login;password;name" has three
            // ';' and no ',', so ';' is used for every row.
            if (line.count(';') > line.count(',')) separator = ';';
            if (!splitCsvLine(line, separator, &header)) fail(lineNo, "comillas sin cerrar");
            for (QString& h : header) h = h.trimmed().toLower();
            static const QStringList known = {"kind", "id", "login", "password", "name", "surname", "email", "confirmed"};
            for (const QString& h : header)
                if (!known.contains(h)) fail(lineNo, "columna desconocida '" + h + "' (se admiten: " + known.join(", ") + ")");
            for (const char* needed : {"kind", "login", "password", "name"})
                if (!header.contains(QLatin1String(needed))) fail(lineNo, QStringLiteral("falta la columna '%1'").arg(needed));
            // removeDuplicates returns how many names it dropped, and any count above zero is an
            // error.
            if (header.removeDuplicates() != 0) fail(lineNo, "una columna aparece dos veces");
            continue;
        }

        QStringList fields;
        if (!splitCsvLine(line, separator, &fields)) fail(lineNo, "comillas sin cerrar");
        if (fields.size() != header.size())
            fail(lineNo, QStringLiteral("%1 campos y el encabezado nombra %2").arg(fields.size()).arg(header.size()));
        // An optional column missing from the header reads as empty text.
        auto field = [&](const char* name) {
            const qsizetype at = header.indexOf(QLatin1String(name));
            return at < 0 ? QString() : fields[at];
        };

        UserSpec u;
        if (!parseUserKind(field("kind"), &u.kind))
            fail(lineNo, "tipo desconocido '" + field("kind") + "' (alumno, profesor o coordinador)");
        u.id = field("id").trimmed().toUpper();
        u.login = field("login");
        u.password = field("password");
        u.name = field("name");
        u.surname = field("surname");
        u.email = field("email");
        if (!parseYesNo(field("confirmed"), &u.confirmed)) fail(lineNo, "confirmed debe ser si o no");
        u.origin = QStringLiteral("%1:%2").arg(path).arg(lineNo);
        if (const QString problem = userProblem(u); !problem.isEmpty()) fail(lineNo, problem);
        users << u;
    }
    // A file with only blank lines has no header. A header alone gives an empty list.
    if (!headerLine) throw AdminError(path + ": el archivo está vacío (se espera una línea de encabezado)");
    return users;
}

QStringList addUsers(vx::db::Connection& db, const QList<UserSpec>& users) {
    // Every spec is checked before anything is read or written, including for callers that did not
    // use readUsersCsv.
    for (const UserSpec& u : users)
        if (const QString problem = userProblem(u); !problem.isEmpty()) throw AdminError(where(u) + problem);

    ExistingUsers existing = readExisting(db);
    // Named IDs first, so that numbering never hands out an ID asked for further down.
    QStringList ids;
    // Inserting each named ID also catches the same ID given twice in the list.
    for (const UserSpec& u : users) {
        if (u.id.isEmpty()) continue;
        if (existing.ids.contains(u.id)) throw AdminError(where(u) + "el ID de usuario " + u.id + " ya existe");
        existing.ids.insert(u.id);
    }
    for (const UserSpec& u : users) {
        // Logins compare in lower case, against the database and against earlier rows of the list
        // alike.
        const QString login = u.login.toLower();
        if (existing.logins.contains(login))
            throw AdminError(where(u) + "el nombre de usuario '" + u.login + "' ya está en uso");
        existing.logins.insert(login);
    }
    // ids follows the order of users, which the insert loop relies on.
    for (const UserSpec& u : users) ids << (u.id.isEmpty() ? nextId(existing, u.kind) : u.id);

    const QDateTime registered = QDate::currentDate().startOfDay();
    // Each account is valid from the start of today for the institution's number of days, or 365
    // when that is not set.
    const QDateTime validUntil = registered.addDays(existing.validityDays);
    db.beginTrans();
    try {
        for (qsizetype i = 0; i < users.size(); ++i) {
            insertUser(db, QStringLiteral("TBL_ALUMNOS"), existing.institution, ids[i], users[i], registered, validUntil);
            for (const QString& table : extraTables(ids[i], users[i].kind))
                insertUser(db, table, existing.institution, ids[i], users[i], registered, validUntil);
        }
        db.commitTrans();
    } catch (const vx::Error& e) {
        db.rollbackTrans();
        throw AdminError("no se pudieron guardar los usuarios (no se guardó ninguno): " + e.text());
    }
    return ids;
}

}  // namespace vxadmin

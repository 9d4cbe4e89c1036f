/*
 * Rewrites statements written in the Jet or SQL Server dialect as SQLite or PostgreSQL text.
 * tokenize splits the source into kinds of token that keep strings, comments, brackets and date
 * literals whole. Translator pairs parentheses and counts placeholders once, marks the column-type
 * tokens of a CREATE/ALTER TABLE, and then translates scopes from an explicit work stack,
 * rewriting brackets, '?' placeholders, Jet dates, TOP, booleans, NOW/GETDATE, LEFT, DATEADD and
 * column types. The Translation carries the SQL, the number of source placeholders and, when NOW()
 * became a SQLite placeholder, that placeholder's number. sqlServerToPostgres first removes a
 * leading SET DATEFORMAT.
 */
#include "db/Dialect.h"

#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <optional>
#include <vector>

#include "db/DbError.h"
#include "db/OleDate.h"

namespace vx::db::dialect {

namespace {

// Punct is the fallback: any character that starts no other kind becomes a one-character Punct
// token.
enum class Kind { Space, Comment, String, Quoted, Bracket, DateLiteral, Param, Number, Word, Punct };

struct Token {
    Kind kind;
    QString text;
};

// '@' may start a word, so a name such as @x stays one Word token; '$' may appear only after the
// first character.
bool isWordStart(QChar c) { return c.isLetter() || c == '_' || c == '@'; }
bool isWordPart(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '@' || c == '$'; }

// Reads up to the closing character; a doubled closing character stands for itself.
qsizetype scanQuoted(const QString& s, qsizetype i, QChar close, bool doubling) {
    ++i;
    while (i < s.size()) {
        if (s[i] == close) {
            if (doubling && i + 1 < s.size() && s[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;  // unterminated: the rest of the text
}

// Each character lands in exactly one token, so joining the token texts gives back the source. '#'
// opens a date literal only for Jet input.
QList<Token> tokenize(const QString& s, bool jet) {
    QList<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        qsizetype j = i + 1;
        Kind kind = Kind::Punct;
        if (c.isSpace()) {
            while (j < n && s[j].isSpace()) ++j;
            kind = Kind::Space;
        } else if (c == '-' && j < n && s[j] == '-') {
            while (j < n && s[j] != '\n') ++j;
            kind = Kind::Comment;
        } else if (c == '/' && j < n && s[j] == '*') {
            const qsizetype end = s.indexOf("*/", j + 1);
            j = end < 0 ? n : end + 2;
            kind = Kind::Comment;
        } else if (c == '\'') {
            j = scanQuoted(s, i, '\'', true);
            kind = Kind::String;
        } else if (c == '"') {
            j = scanQuoted(s, i, '"', true);
            kind = Kind::Quoted;
        } else if (c == '[') {
            j = scanQuoted(s, i, ']', false);
            kind = Kind::Bracket;
        } else if (c == '#' && jet) {
            j = scanQuoted(s, i, '#', false);
            kind = Kind::DateLiteral;
        } else if (c == '?') {
            kind = Kind::Param;
        } else if (c.isDigit() || (c == '.' && j < n && s[j].isDigit())) {
            while (j < n && (s[j].isDigit() || s[j] == '.')) ++j;
            if (j < n && (s[j] == 'e' || s[j] == 'E')) {
                qsizetype k = j + 1;
                if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
                if (k < n && s[k].isDigit()) {
                    j = k;
                    while (j < n && s[j].isDigit()) ++j;
                }
            }
            kind = Kind::Number;
        } else if (isWordStart(c)) {
            while (j < n && isWordPart(s[j])) ++j;
            kind = Kind::Word;
        }
        out.append({kind, s.mid(i, j - i)});
        i = j;
    }
    return out;
}

bool isBlank(const Token& t) { return t.kind == Kind::Space || t.kind == Kind::Comment; }
bool isWord(const Token& t, const char* w) {
    return t.kind == Kind::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}
bool isPunct(const Token& t, char c) { return t.kind == Kind::Punct && t.text == QChar(c); }

enum class Target { Sqlite, Postgres };

// Every construct is found in one pass over the tokens: parentheses are paired once
// with a stack, and nested scopes run from an explicit work list rather than by
// recursion, so deep nesting costs neither stack nor repeated scans.
class Translator {
public:
    // paramsBefore_[k] counts the '?' in tokens [0, k), so the placeholders inside [b, e) number
    // paramsBefore_[e] - paramsBefore_[b]; for "a(?)" the table is 0,0,0,1,1. A ')' with no open
    // '(' is ignored, and an unclosed '(' keeps -1.
    Translator(QList<Token> tokens, Target target) : t_(std::move(tokens)), target_(target) {
        paramsBefore_.resize(t_.size() + 1);
        match_.fill(-1, t_.size());
        QList<int> open;
        for (int k = 0; k < int(t_.size()); ++k) {
            paramsBefore_[k + 1] = paramsBefore_[k] + (t_[k].kind == Kind::Param ? 1 : 0);
            if (isPunct(t_[k], '(')) {
                open.append(k);
            } else if (isPunct(t_[k], ')') && !open.isEmpty()) {
                match_[open.last()] = k;
                open.removeLast();
            }
        }
        placeholders_ = paramsBefore_.last();
        markDdlTypes();
    }

    Translation result() {
        out_.reserve(qsizetype(t_.size()) * 2);
        run(0, int(t_.size()));
        Translation r;
        r.sql = out_;
        r.placeholders = placeholders_;
        // 0 when no NOW() became a placeholder; otherwise one past the source placeholders, so
        // with two '?' the current time is ?3.
        r.nowParameter = usesNow_ ? placeholders_ + 1 : 0;
        return r;
    }

private:
    QList<Token> t_;
    Target target_;
    QList<int> paramsBefore_;  // number of '?' among the tokens before each index
    QList<int> match_;         // for each '(' the index of its ')', else -1
    int placeholders_ = 0;
    // The number of the last placeholder written; a '?' is numbered by pre-increment.
    int nextParam_ = 0;
    bool usesNow_ = false;
    QSet<int> typeTokens_;     // tokens that are column types in a CREATE/ALTER TABLE
    QSet<int> noPrimaryKey_;   // type tokens whose column has no PRIMARY KEY of its own
    QString out_;

    // One unit of pending work: a scope being translated, fixed text, or a jump of the
    // placeholder counter (DATEADD writes its arguments out of source order).
    struct Work {
        enum Type { Scope, Text, Param } type = Scope;
        int b = 0, e = 0;             // Scope: tokens [b, e)
        bool argument = false;        // Scope: a function argument, written trimmed
        int firstParam = -1;          // Scope / Param: placeholder counter to start from
        QString text;                 // Text
        bool started = false;         // Scope: set once begun
        int i = 0, tail = 0;          // Scope: position and end of the translated part
        qsizetype start = 0;          // Scope: where its output begins
        std::optional<QString> limit; // Scope: LIMIT moved out of TOP
    };
    // A stack: the last item pushed runs first, so each caller pushes its output pieces in reverse
    // order.
    std::vector<Work> work_;

    int skipBlank(int i, int end) const {
        while (i < end && isBlank(t_[i])) ++i;
        return i;
    }

    // Index of the ')' that closes the '(' at open, or -1 when it is not closed before end.
    int matching(int open, int end) const {
        if (open < 0 || open >= int(t_.size())) return -1;
        const int close = match_[open];
        return close >= 0 && close < end ? close : -1;
    }

    // Top-level comma-separated argument ranges of (open, close).
    QList<QPair<int, int>> arguments(int open, int close) const {
        QList<QPair<int, int>> args;
        int start = open + 1;
        for (int i = open + 1; i < close; ++i) {
            if (isPunct(t_[i], '(') && match_[i] > 0) {
                i = match_[i];  // inner parentheses hold no separator of this call
            } else if (isPunct(t_[i], ',')) {
                args.append({start, i});
                start = i + 1;
            }
        }
        if (!args.isEmpty() || skipBlank(start, close) < close) args.append({start, close});
        return args;
    }

    // The single word or quoted word that names a DATEADD unit.
    QString unitOf(const QPair<int, int>& r) const {
        const int i = skipBlank(r.first, r.second);
        if (i >= r.second || skipBlank(i + 1, r.second) != r.second) return {};
        QString u = t_[i].text;
        if (t_[i].kind == Kind::String || t_[i].kind == Kind::Quoted) u = u.mid(1, u.size() - 2);
        else if (t_[i].kind != Kind::Word) return {};
        return u.trimmed().toLower();
    }

    // SQLite gets ?N and PostgreSQL $N, numbered from 1.
    QString placeholder(int number) const {
        return (target_ == Target::Sqlite ? QStringLiteral("?") : QStringLiteral("$")) +
               QString::number(number);
    }

    QString now() {
        // For SQLite, every NOW() in the statement shares the one number past all source
        // placeholders.
        if (target_ == Target::Postgres) return QStringLiteral("LOCALTIMESTAMP");
        usesNow_ = true;
        return placeholder(placeholders_ + 1);
    }

    // Strips the brackets, and also an unterminated '['. For PostgreSQL a plain name is written
    // bare; any other is lower-cased and double-quoted, so [Fecha Alta] becomes "fecha alta".
    // SQLite keeps the case.
    QString identifier(const Token& k) const {
        const QString name = k.text.mid(1, k.text.endsWith(']') ? k.text.size() - 2 : k.text.size() - 1);
        if (target_ == Target::Postgres) {
            static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
            if (plain.match(name).hasMatch()) return name;
            return '"' + QString(name).toLower().replace('"', "\"\"") + '"';
        }
        return '"' + QString(name).replace('"', "\"\"") + '"';
    }

    // The text around x and n of DATEADD(unit, n, x) -> (x + (n)<factor>), or nothing when
    // the target has no form for the unit.
    std::optional<QPair<QString, QString>> dateAddForm(const QString& unit) const {
        if (target_ == Target::Postgres) {
            static const QList<QPair<QStringList, const char*>> units = {
                {{"day", "dd", "d", "dayofyear", "dy", "y", "weekday", "dw", "w"}, "1 day"},
                {{"week", "wk", "ww"}, "7 days"},
                {{"hour", "hh", "h"}, "1 hour"},
                {{"minute", "mi", "n"}, "1 minute"},
                {{"second", "ss", "s"}, "1 second"},
                {{"month", "mm", "m"}, "1 month"},
                {{"quarter", "qq", "q"}, "3 months"},
                {{"year", "yy", "yyyy"}, "1 year"},
            };
            for (const auto& [names, interval] : units)
                if (names.contains(unit))
                    return QPair<QString, QString>(" + (", QStringLiteral(") * INTERVAL '%1')").arg(interval));
            return std::nullopt;
        }
        // Date numbers count days, so day-based units are plain arithmetic.
        static const QList<QPair<QStringList, const char*>> units = {
            {{"day", "dd", "d", "dayofyear", "dy", "y", "weekday", "dw", "w"}, ""},
            {{"week", "wk", "ww"}, " * 7"},
            {{"hour", "hh", "h"}, " / 24.0"},
            {{"minute", "mi", "n"}, " / 1440.0"},
            {{"second", "ss", "s"}, " / 86400.0"},
        };
        for (const auto& [names, factor] : units)
            if (names.contains(unit)) return QPair<QString, QString>(" + (", ")" + QString::fromLatin1(factor) + ")");
        return std::nullopt;
    }

    // A date part of the source dialect, whether or not a target can express it.
    static bool isDatePart(const QString& unit) {
        static const QSet<QString> parts = {
            "year", "yy", "yyyy", "quarter", "qq", "q", "month", "mm", "m", "dayofyear", "dy", "y",
            "day", "dd", "d", "week", "wk", "ww", "weekday", "dw", "w", "hour", "hh", "h",
            "minute", "mi", "n", "second", "ss", "s", "millisecond", "ms", "microsecond", "mcs",
            "nanosecond", "ns", "iso_week", "isowk", "isoww", "tzoffset", "tz"};
        return parts.contains(unit);
    }

    // A Jet date literal (#month/day/year [time]# or #year-month-day [time]#).
    QString dateLiteral(const Token& k) const {
        const QString body = k.text.mid(1, k.text.endsWith('#') ? k.text.size() - 2 : k.text.size() - 1)
                                 .trimmed();
        static const char* const formats[] = {"M/d/yyyy H:mm:ss", "M/d/yyyy H:mm", "M/d/yyyy",
                                              "yyyy-M-d H:mm:ss", "yyyy-M-d H:mm", "yyyy-M-d",
                                              "M/d/yyyy h:mm:ss AP", "M/d/yyyy h:mm AP"};
        for (const char* f : formats) {
            const QDateTime dt = QDateTime::fromString(body, QString::fromLatin1(f));
            if (dt.isValid()) return QString::number(toOleDate(dt), 'g', 17);
            const QDate d = QDate::fromString(body, QString::fromLatin1(f));
            if (d.isValid()) return QString::number(toOleDate(d), 'g', 17);
        }
        return k.text;  // not a date: leave it for the engine to refuse
    }

    // Marks the column types of CREATE TABLE t (name type ..., ...) and
    // ALTER TABLE t ADD [COLUMN] name type / ALTER COLUMN name type.
    void markDdlTypes() {
        const int end = int(t_.size());
        int i = skipBlank(0, end);
        if (i >= end) return;
        const bool create = isWord(t_[i], "CREATE");
        const bool alter = isWord(t_[i], "ALTER");
        if (!create && !alter) return;
        i = skipBlank(i + 1, end);
        if (i >= end || !isWord(t_[i], "TABLE")) return;
        if (create) {
            int open = i;
            while (open < end && !isPunct(t_[open], '(')) ++open;
            const int close = matching(open, end);
            if (open >= end || close < 0) return;
            for (const auto& r : arguments(open, close)) markColumn(r.first, r.second);
        } else {
            for (int k = i; k < end; ++k) {
                if (isWord(t_[k], "ADD") || isWord(t_[k], "ALTER")) {
                    int s = skipBlank(k + 1, end);
                    if (s < end && isWord(t_[s], "COLUMN")) s = s + 1;
                    markColumn(s, end);
                    return;
                }
            }
        }
    }

    // A range that opens with a constraint keyword has no column type. The type is the first word
    // after the name; "id COUNTER PRIMARY KEY" marks COUNTER as keyed, while "id COUNTER" also
    // lands in noPrimaryKey_.
    void markColumn(int b, int e) {
        const int name = skipBlank(b, e);
        if (name >= e) return;
        static const char* const constraints[] = {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN",
                                                  "CHECK", "INDEX", "KEY"};
        for (const char* c : constraints)
            if (isWord(t_[name], c)) return;
        const int type = skipBlank(name + 1, e);
        if (type >= e || t_[type].kind != Kind::Word) return;
        typeTokens_.insert(type);
        bool primary = false;
        for (int k = type + 1; k < e; ++k)
            if (isWord(t_[k], "PRIMARY")) primary = true;
        if (!primary) noPrimaryKey_.insert(type);
    }

    // A column type in a CREATE/ALTER TABLE; i moves past what was consumed.
    QString columnType(int& i, int end) {
        const QString word = t_[i].text;
        const QString up = word.toUpper();
        ++i;
        if (target_ == Target::Sqlite) {
            // MEMO would get numeric affinity and turn "0123" into 123.
            if (up == "MEMO") return "LONGTEXT";
            if (up == "COUNTER" || up == "AUTOINCREMENT") {
                // SQLite autoincrements only an INTEGER PRIMARY KEY column, so an unkeyed COUNTER
                // becomes one. A COUNTER that declares PRIMARY KEY later in its range becomes
                // plain INTEGER, so the key is not declared twice.
                if (noPrimaryKey_.contains(i - 1)) return "INTEGER PRIMARY KEY AUTOINCREMENT";
                return "INTEGER";
            }
            return word;
        }
        if (up == "DATETIME" || up == "SMALLDATETIME" || up == "DATETIME2") return "TIMESTAMP";
        if (up == "BIT" || up == "TINYINT") return "SMALLINT";
        if (up == "NTEXT") return "TEXT";
        if (up == "IMAGE") return "BYTEA";
        if (up == "UNIQUEIDENTIFIER") return "UUID";
        if (up == "MONEY") return "NUMERIC(19,4)";
        if (up == "FLOAT") return "DOUBLE PRECISION";
        // Only (MAX) is consumed and becomes TEXT. Any other length stays in the output because i
        // stops after the type word, so NVARCHAR(50) becomes VARCHAR(50).
        if (up == "NVARCHAR" || up == "VARCHAR" || up == "NCHAR") {
            const int open = skipBlank(i, end);
            if (open < end && isPunct(t_[open], '(')) {
                const int close = matching(open, end);
                const int inner = skipBlank(open + 1, end);
                if (close > 0 && isWord(t_[inner], "MAX") && skipBlank(inner + 1, end) == close) {
                    i = close + 1;
                    return "TEXT";
                }
            }
            return up == "NCHAR" ? "CHAR" : "VARCHAR";
        }
        return word;
    }

    // An argument scope is written trimmed. A firstParam of 0 or more resets the placeholder
    // counter when the scope begins.
    void pushScope(int b, int e, bool argument = false, int firstParam = -1) {
        Work w;
        w.type = Work::Scope;
        w.b = b;
        w.e = e;
        w.argument = argument;
        w.firstParam = firstParam;
        work_.push_back(std::move(w));
    }
    void pushText(QString text) {
        Work w;
        w.type = Work::Text;
        w.text = std::move(text);
        work_.push_back(std::move(w));
    }
    // After both DATEADD arguments, moves the counter past every placeholder they hold, whatever
    // order they were written in.
    void pushParam(int next) {
        Work w;
        w.type = Work::Param;
        w.firstParam = next;
        work_.push_back(std::move(w));
    }

    // Translates [b, e) into out_: one statement, and through the work list every scope
    // inside it (the inside of a pair of parentheses, a function argument).
    void run(int b, int e) {
        pushScope(b, e);
        while (!work_.empty()) {
            // Text and Param items finish as soon as they are popped. A scope stays on the stack
            // while the work it pushed runs, and step resumes it at w.i.
            Work& w = work_.back();
            if (w.type == Work::Text) {
                out_ += w.text;
                work_.pop_back();
            } else if (w.type == Work::Param) {
                nextParam_ = w.firstParam;
                work_.pop_back();
            } else {
                const size_t index = work_.size() - 1;
                // The scope is passed by index, because pushes inside step can reallocate work_
                // and invalidate references.
                if (step(index)) work_.pop_back();
            }
        }
    }

    // Goes on with the scope at work_[index]; true when it is complete, false when it
    // stopped to let the work it pushed run first.
    bool step(size_t index) {
        {
            Work& w = work_[index];
            // The first call fixes the trimming, the starting counter, the output start and the
            // tail; a resumed scope skips all of this.
            if (!w.started) {
                w.started = true;
                // An argument is written without its surrounding blanks.
                if (w.argument)
                    while (w.b < w.e && t_[w.b].kind == Kind::Space) ++w.b;
                if (w.firstParam >= 0) nextParam_ = w.firstParam;
                w.start = out_.size();
                // Trailing blanks and ';' stay after a LIMIT moved out of TOP.
                w.tail = w.e;
                while (w.tail > w.b && (isBlank(t_[w.tail - 1]) || isPunct(t_[w.tail - 1], ';'))) --w.tail;
                w.i = w.b;
            }
        }
        // work_[index] is read again on every pass, since a push may have moved the vector.
        while (work_[index].i < work_[index].tail) {
            Work& w = work_[index];
            const int tail = w.tail;
            int& i = w.i;
            const Token& k = t_[i];
            switch (k.kind) {
            case Kind::Bracket: out_ += identifier(k); ++i; continue;
            // Numbers each '?' in source order, so the nth '?' becomes ?n or $n unless a DATEADD
            // scope reset the counter.
            case Kind::Param: out_ += placeholder(++nextParam_); ++i; continue;
            case Kind::DateLiteral: out_ += dateLiteral(k); ++i; continue;
            case Kind::Punct:
                // A matched '(' writes '(' at once and then pushes ")" and the inside; the inside
                // is pushed last so it runs first, and false hands control back to run() before
                // the rest of this scope.
                if (k.text == '(') {
                    const int close = matching(i, tail);
                    if (close > 0) {
                        const int inner = i + 1;
                        out_ += '(';
                        i = close + 1;
                        pushText(QStringLiteral(")"));
                        pushScope(inner, close);
                        return false;
                    }
                }
                out_ += k.text;
                ++i;
                continue;
            case Kind::Word: break;
            default: out_ += k.text; ++i; continue;
            }

            if (typeTokens_.contains(i)) {
                out_ += columnType(i, tail);
                continue;
            }
            const QString up = k.text.toUpper();
            // Example: "SELECT TOP 5 a FROM t;" gives "SELECT a FROM t LIMIT 5;". The LIMIT
            // belongs to the enclosing scope, so a TOP inside a parenthesised subquery gets its
            // LIMIT inside those parentheses.
            if (up == "SELECT") {
                out_ += k.text;
                int j = skipBlank(i + 1, tail);
                if (j < tail && (isWord(t_[j], "DISTINCT") || isWord(t_[j], "ALL"))) {
                    // DISTINCT or ALL is copied with its leading blanks before TOP is looked for,
                    // so "SELECT DISTINCT TOP 3 x" keeps DISTINCT.
                    out_ += scopeText(i + 1, j + 1);
                    i = j;
                    j = skipBlank(j + 1, tail);
                }
                if (j < tail && isWord(t_[j], "TOP")) {
                    int n = skipBlank(j + 1, tail);
                    int after = n + 1;
                    if (n < tail && isPunct(t_[n], '(')) {  // TOP (n)
                        const int close = matching(n, tail);
                        const int inner = skipBlank(n + 1, tail);
                        if (close > 0 && inner < close && t_[inner].kind == Kind::Number &&
                            skipBlank(inner + 1, tail) == close) {
                            n = inner;
                            after = close + 1;
                        }
                    }
                    // Only a number literal, bare or alone in parentheses, moves into LIMIT; any
                    // other TOP is left as written.
                    if (n < tail && t_[n].kind == Kind::Number) {
                        w.limit = t_[n].text;
                        out_ += ' ';
                        i = skipBlank(after, tail);
                        continue;
                    }
                }
                ++i;
                continue;
            }
            if (target_ == Target::Sqlite && (up == "TRUE" || up == "FALSE")) {
                // Jet's True is -1.
                out_ += up == "TRUE" ? "-1" : "0";
                ++i;
                continue;
            }
            // Only in a statement whose column types were marked: IDENTITY and any parenthesised
            // seed and step that follow become GENERATED BY DEFAULT AS IDENTITY.
            if (target_ == Target::Postgres && up == "IDENTITY" && !typeTokens_.isEmpty()) {
                const int j = skipBlank(i + 1, tail);
                const int close = j < tail && isPunct(t_[j], '(') ? matching(j, tail) : -1;
                i = close > 0 ? close + 1 : i + 1;
                out_ += "GENERATED BY DEFAULT AS IDENTITY";
                continue;
            }
            // Only these four names are checked for a parenthesised call after them.
            const bool call = up == "NOW" || up == "GETDATE" || up == "LEFT" || up == "DATEADD";
            const int open = call ? skipBlank(i + 1, tail) : tail;
            const int close = open < tail && isPunct(t_[open], '(') ? matching(open, tail) : -1;
            if (close > 0) {
                const auto args = arguments(open, close);
                // NOW() is rewritten for both targets; GETDATE() is rewritten only for PostgreSQL,
                // and for SQLite it stays as written.
                if ((up == "NOW" || (up == "GETDATE" && target_ == Target::Postgres)) && args.isEmpty()) {
                    out_ += now();
                    i = close + 1;
                    continue;
                }
                // LEFT(s, n) becomes substr(s, 1, n); the pieces are pushed in reverse so s is
                // written first.
                if (up == "LEFT" && target_ == Target::Sqlite && args.size() == 2) {
                    out_ += "substr(";
                    i = close + 1;
                    pushText(QStringLiteral(")"));
                    pushScope(args[1].first, args[1].second, true);
                    pushText(QStringLiteral(", 1, "));
                    pushScope(args[0].first, args[0].second, true);
                    return false;
                }
                // Example for PostgreSQL with the counter at 0: DATEADD(day, ?, ?) gives ($2 +
                // ($1) * INTERVAL '1 day'). n's scope starts its count at 0 and x's at 1, and the
                // Param item leaves the counter at 2.
                if (up == "DATEADD" && args.size() == 3) {
                    const QString unit = unitOf(args[0]);
                    if (const auto form = dateAddForm(unit)) {
                        // x is written before n, yet each keeps its placeholders' source numbers.
                        const int first = nextParam_;
                        const int inN = paramsBefore_[args[1].second] - paramsBefore_[args[1].first];
                        const int inX = paramsBefore_[args[2].second] - paramsBefore_[args[2].first];
                        out_ += '(';
                        i = close + 1;
                        pushParam(first + inN + inX);
                        pushText(form->second);
                        pushScope(args[1].first, args[1].second, true, first);
                        pushText(form->first);
                        pushScope(args[2].first, args[2].second, true, first + inN);
                        return false;
                    }
                    // An empty unit, or a known part with no form on this target, leaves DATEADD
                    // as written.
                    if (!unit.isEmpty() && !isDatePart(unit))
                        fail(dberr::StatementFailed,
                             QStringLiteral("DATEADD: unidad de fecha no reconocida '%1'.").arg(unit));
                }
            }
            out_ += k.text;
            ++i;
        }
        Work& w = work_[index];
        if (w.limit) {
            while (out_.size() > w.start && out_.endsWith(' ')) out_.chop(1);
            out_ += " LIMIT " + *w.limit;
        }
        out_ += scopeText(w.tail, w.e);
        // A trimmed argument also loses the blanks at its end, so "LEFT( a , 2 )" yields
        // "substr(a, 1, 2)".
        if (w.argument)
            while (out_.size() > w.start && out_.back().isSpace()) out_.chop(1);
        return true;
    }

    // Source text of [b, e) as is (blanks, ';').
    QString scopeText(int b, int e) const {
        QString s;
        for (int i = b; i < e; ++i) s += t_[i].text;
        return s;
    }
};

// Drops a leading "SET DATEFORMAT xyz" (and a ';' after it): PostgreSQL sessions are
// opened with the day-month-year order already.
QList<Token> withoutDateFormat(QList<Token> t) {
    int i = 0;
    auto skip = [&](int k) {
        while (k < t.size() && isBlank(t[k])) ++k;
        return k;
    };
    i = skip(0);
    if (i >= t.size() || !isWord(t[i], "SET")) return t;
    const int df = skip(i + 1);
    if (df >= t.size() || !isWord(t[df], "DATEFORMAT")) return t;
    const int order = skip(df + 1);
    if (order >= t.size() || t[order].kind != Kind::Word) return t;
    int next = skip(order + 1);
    if (next < t.size() && isPunct(t[next], ';')) next = skip(next + 1);
    t.erase(t.begin() + i, t.begin() + next);
    return t;
}

}  // namespace

Translation jetToSqlite(const QString& sql) {
    // Jet input: '#' delimits date literals and the output is SQLite.
    return Translator(tokenize(sql, true), Target::Sqlite).result();
}

Translation sqlServerToPostgres(const QString& sql) {
    // SQL Server input: '#' is an ordinary character, and the output is PostgreSQL.
    return Translator(withoutDateFormat(tokenize(sql, false)), Target::Postgres).result();
}

}  // namespace vx::db::dialect

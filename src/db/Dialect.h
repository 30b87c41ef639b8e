#pragma once
#include <QString>
#include <memory>

enum class Engine { SQLite, PostgreSQL };

// Column kinds of the business schema.
enum class ColType { Key, Text, Memo, Integer, Real, Money, Boolean, DateTime, Image };

// Everything in SQL text that differs between the embedded SQLite file and a
// PostgreSQL server. Values are never pasted into SQL: they are bound. The
// literal tokens exist for fixed conditions written in code.
class Dialect {
public:
    virtual ~Dialect() = default;
    static std::unique_ptr<Dialect> create(Engine engine);

    virtual Engine engine() const = 0;
    // "sqlite" or "postgresql"; what the framework calls its database class.
    virtual QString databaseClass() const = 0;
    // "A" for the embedded file database, "S" for a server.
    virtual QString databaseLetter() const = 0;

    QString textQuote() const { return QStringLiteral("'"); }
    QString dateQuote() const { return QStringLiteral("'"); }
    virtual QString trueLiteral() const = 0;
    virtual QString falseLiteral() const = 0;

    // Quotes a table or column name with double quotes, doubling the quotes
    // inside it. Every name is quoted, whatever it holds. Names that come
    // from outside the code (query dialogs, export templates) are first
    // checked against the table's columns (Database::checkedColumn).
    static QString quoteIdent(const QString &name);
    // A column reference written in code: "a" or the bracket form "[a]" /
    // "[t.a]" (table alias and column), each part quoted by quoteIdent.
    static QString columnRef(const QString &name);
    // Strips quoting: "[a]", "[t.a]", "\"a\"" and "t.a" give "a".
    static QString bareName(const QString &name);
    // A text literal with embedded quotes doubled; only for fixed texts in code.
    static QString textLiteral(const QString &text);

    // Expressions over a column reference (see columnRef).
    virtual QString dateOnlyExpr(const QString &column) const = 0;   // 'yyyy-MM-dd', NULL as 1901-01-01
    virtual QString dateTextExpr(const QString &column) const = 0;   // 'yyyy-MM-dd'
    // kind: sum, string, number, date, datetime (any case); otherwise empty.
    virtual QString nullSafeExpr(const QString &column, const QString &kind) const = 0;
    // The search form of a text, as the goods search compares it: full-width
    // digits and Latin letters (U+FF10-FF19, FF21-FF3A, FF41-FF5A) become
    // ASCII, ASCII letters lower case, every other character stays as it is.
    // searchFoldExpr is the same folding in SQL on either engine (SQLite: the
    // function zv_fold every connection of the gateway has; PostgreSQL:
    // translate()), so both engines find the same rows.
    static QString foldForSearch(const QString &text);
    virtual QString searchFoldExpr(const QString &expr) const = 0;
    // Case-insensitive (for ASCII) LIKE operator.
    virtual QString likeOperator() const = 0;
    virtual QString integerPartExpr(const QString &expr) const = 0;
    virtual QString currentDateExpr() const = 0;
    virtual QString lengthExpr(const QString &expr) const = 0;

    // DDL pieces.
    virtual QString columnType(ColType type, int length = 0) const = 0;
    virtual QString keyColumnDef(const QString &column) const = 0;
    virtual QString booleanDefault(bool value) const = 0;
};

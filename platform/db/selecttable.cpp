#include "selecttable.h"

#include "platform/db/identifier.h"

#include <QStringList>

namespace {

// Words and single characters at parenthesis depth 0, with quoted texts and comments left out; a
// quoted name becomes the token "\"" so that it never passes as a plain name, a parenthesised part
// the token "(".
QStringList topLevelTokens(QStringView sql)
{
    QStringList tokens;
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' || c == u'"' || c == u'[' || c == u'`') {
            const QChar close = c == u'[' ? u']' : c;
            const qsizetype end = sql.indexOf(close, i + 1);
            i = end < 0 ? n : end + 1;
            if (depth == 0)
                tokens << QStringLiteral("\"");
        } else if (c == u'(') {
            if (depth++ == 0)
                tokens << QStringLiteral("(");
            ++i;
        } else if (c == u')') {
            depth = std::max(0, depth - 1);
            ++i;
        } else if (c.isLetterOrNumber() || c == u'_') {
            qsizetype end = i;
            while (end < n &&
                   (sql[end].isLetterOrNumber() || sql[end] == u'_' || sql[end] == u'.' || sql[end] == u'$'))
                ++end;
            if (depth == 0)
                tokens << sql.sliced(i, end - i).toString();
            i = end;
        } else {
            if (depth == 0)
                tokens << QString(c);
            ++i;
        }
    }
    return tokens;
}

bool isClauseEnd(const QString &token)
{
    static const QStringList keywords{
        QStringLiteral("WHERE"),  QStringLiteral("GROUP"),     QStringLiteral("ORDER"),
        QStringLiteral("HAVING"), QStringLiteral("LIMIT"),     QStringLiteral("OFFSET"),
        QStringLiteral("FETCH"),  QStringLiteral("FOR"),       QStringLiteral("UNION"),
        QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"), QStringLiteral("WINDOW")};
    return keywords.contains(token, Qt::CaseInsensitive);
}

bool isJoinWord(const QString &token)
{
    static const QStringList words{
        QStringLiteral("JOIN"),    QStringLiteral("INNER"), QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),   QStringLiteral("FULL"),  QStringLiteral("CROSS"),
        QStringLiteral("NATURAL"), QStringLiteral("ON"),    QStringLiteral("USING")};
    return words.contains(token, Qt::CaseInsensitive);
}

} // namespace

QString SingleTableOfSelect(const QString &sql)
{
    const QStringList tokens = topLevelTokens(sql);
    qsizetype at = -1;
    for (qsizetype i = 0; at < 0 && i < tokens.size(); ++i) {
        if (tokens[i].compare(u"FROM", Qt::CaseInsensitive) == 0)
            at = i;
    }
    if (at < 0 || at + 1 >= tokens.size() || !IsPlainIdentifier(tokens[at + 1]))
        return {};
    const QString table = tokens[at + 1];
    qsizetype next = at + 2;
    if (next < tokens.size() && tokens[next].compare(u"AS", Qt::CaseInsensitive) == 0)
        ++next;
    if (next < tokens.size() && IsPlainIdentifier(tokens[next]) && !isClauseEnd(tokens[next]) &&
        !isJoinWord(tokens[next]))
        ++next; // the alias
    if (next == tokens.size() || tokens[next] == u";" || isClauseEnd(tokens[next]))
        return table;
    return {};
}

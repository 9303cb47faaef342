#include "toolkit/jsonkeyorder.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tivelmar {

namespace {

// Walks a JSON text that the Qt parser has accepted, noting each object's keys in written order.
// Every read is bounds-checked, so even a text that slipped past the parser cannot overrun.
class Scanner {
public:
    Scanner(const QByteArray &text, QHash<QString, QStringList> &keys)
        : m_text(text)
        , m_keys(keys)
    {}

    void document()
    {
        if (m_text.startsWith("\xEF\xBB\xBF"))
            m_at = 3;
        value(QString());
    }

private:
    char peek() const { return m_at < m_text.size() ? m_text.at(m_at) : '\0'; }

    void skipBlanks()
    {
        while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')
            ++m_at;
    }

    QString string()
    {
        const qsizetype start = m_at++;
        bool escaped = false;
        while (m_at < m_text.size() && peek() != '"') {
            if (peek() == '\\') {
                escaped = true;
                ++m_at;
            }
            ++m_at;
        }
        ++m_at;
        const QByteArray literal = m_text.mid(start, m_at - start);
        if (!escaped)
            return QString::fromUtf8(literal.mid(1, literal.size() - 2));
        // Let the real parser decode the escapes (\u sequences, surrogate pairs).
        return QJsonDocument::fromJson("[" + literal + "]").array().at(0).toString();
    }

    void value(const QString &path)
    {
        skipBlanks();
        switch (peek()) {
        case '{':
            object(path);
            break;
        case '[':
            array(path);
            break;
        default:
            skipScalar();
        }
    }

    // Whether the value that follows holds objects of its own; only those need a path.
    bool startsContainer()
    {
        skipBlanks();
        return peek() == '{' || peek() == '[';
    }

    void skipScalar()
    {
        if (peek() == '"') {
            for (++m_at; m_at < m_text.size() && peek() != '"'; ++m_at)
                if (peek() == '\\')
                    ++m_at;
            ++m_at;
            return;
        }
        while (m_at < m_text.size() && !QByteArrayView(",]} \t\r\n").contains(peek()))
            ++m_at;
    }

    void object(const QString &path)
    {
        ++m_at;
        QStringList keys; // not a reference into the hash: the members below add to it
        skipBlanks();
        while (m_at < m_text.size() && peek() != '}') {
            if (peek() != '"')
                break; // not what the parser accepted; keep what was read
            const QString key = string();
            keys.append(key);
            skipBlanks();
            ++m_at; // ':'
            if (startsContainer())
                value(JsonKeyOrder::child(path, key));
            else
                skipScalar();
            skipBlanks();
            if (peek() == ',')
                ++m_at;
            skipBlanks();
        }
        ++m_at;
        m_keys.insert(path, keys);
    }

    void array(const QString &path)
    {
        ++m_at;
        skipBlanks();
        for (qsizetype index = 0; m_at < m_text.size() && peek() != ']'; ++index) {
            const qsizetype before = m_at;
            if (startsContainer())
                value(JsonKeyOrder::child(path, index));
            else
                skipScalar();
            skipBlanks();
            if (peek() == ',')
                ++m_at;
            skipBlanks();
            if (m_at == before)
                return;
        }
        ++m_at;
    }

    const QByteArray &m_text;
    QHash<QString, QStringList> &m_keys;
    qsizetype m_at = 0;
};

} // namespace

JsonKeyOrder::JsonKeyOrder(const QByteArray &json)
{
    Scanner(json, m_keys).document();
}

QString JsonKeyOrder::child(const QString &path, const QString &key)
{
    QString escaped = key;
    escaped.replace(u'~', QStringLiteral("~0")).replace(u'/', QStringLiteral("~1"));
    return path + u'/' + escaped;
}

QString JsonKeyOrder::child(const QString &path, qsizetype index)
{
    return path + u'/' + QString::number(index);
}

} // namespace tivelmar

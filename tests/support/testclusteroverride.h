#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace tivelmar::test {

/// Points the fixtures (TIVELMAR_TEST_PG) at another cluster while it lives.
class TestClusterOverride {
public:
    explicit TestClusterOverride(const QString &connection)
        : m_previous(qgetenv("TIVELMAR_TEST_PG"))
    {
        qputenv("TIVELMAR_TEST_PG", connection.toUtf8());
    }
    ~TestClusterOverride() { qputenv("TIVELMAR_TEST_PG", m_previous); }
    TestClusterOverride(const TestClusterOverride &) = delete;
    TestClusterOverride &operator=(const TestClusterOverride &) = delete;

private:
    QByteArray m_previous;
};

} // namespace tivelmar::test

// Times the attendance window's student lookup box on 100,000 students against the plain SQLite C
// API answering the same questions: opening the list (the current name's first row and the rows
// around it) and each search keystroke (the first name, in table order, that begins with what was
// typed, letter case aside), including a name no student has. Not a test: prints figures and ratios.

#include "app/startup.h"
#include "benchrun.h"
#include "benchtables.h"
#include "data/listreader.h"
#include "data/ttable.h"
#include "dbcontrols/lookuppopup.h"
#include "dbcontrols/tdblookupcombobox.h"
#include "engines/sqlite/databasesetup.h"
#include "forms/unitcadastropresenca.h"
#include "toolkit/tapplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

using namespace tivelmar;

namespace {

constexpr int students = 100'000;
constexpr int rounds = 15;
const char lastName[] = "Zuleica Nogueira";

QString studentsPath()
{
    return QDir(databasesetup::createDatabase(databasesetup::programDatabaseName()).folder)
        .filePath(QStringLiteral("Alunos.DB"));
}

// Names made of common first names and surnames; no name but the last begins with Z or X.
bool fill(const QString &path)
{
    static const char *first[] = {"Ana",      "Bruno",  "Carla",   "Daniel", "Eduarda", "Felipe",
                                  "Gabriela", "Heitor", "Isabela", "João",   "Karina",  "Lucas",
                                  "Maria",    "Mateus", "Natália", "Otávio", "Paula",   "Rafael",
                                  "Sofia",    "Tiago",  "Úrsula",  "Vitor",  "Wesley",  "Yasmin"};
    static const char *last[] = {"Silva", "Santos",  "Oliveira", "Souza",
                                 "Lima",  "Pereira", "Costa",    "Almeida"};
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Alunos (CodigoAluno, NomeAluno) VALUES (?, ?)", -1, &insert, nullptr);
    quint32 seed = 12345;
    bool ok = true;
    for (int i = 1; i <= students && ok; ++i) {
        seed = seed * 1103515245u + 12345u;
        const QByteArray name = i == students ? QByteArray(lastName)
                                              : QByteArray(first[(seed >> 8) % 24]) + ' ' +
                                                    last[(seed >> 16) % 8] + ' ' + QByteArray::number(i);
        sqlite3_bind_double(insert, 1, i);
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

double timeMs(const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    return timer.nsecsElapsed() / 1e6;
}

// The plain query: prepared, stepped to the end and finalized, as a small program would ask it.
int plainQuery(sqlite3 *db, const char *sql, const std::vector<QByteArray> &texts, qint64 key = 0)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    int position = 1;
    for (const QByteArray &text : texts)
        sqlite3_bind_text(statement, position++, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    if (key)
        sqlite3_bind_int64(statement, position, key);
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        rows += sqlite3_column_bytes(statement, 1) > 0;
        key = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return int(key ? key : rows);
}

// The rows a list opening shows: the first row of the name, then the rows around it.
void plainOpenList(sqlite3 *db, const QByteArray &name)
{
    const qint64 key =
        name.isEmpty()
            ? 0
            : plainQuery(db, "SELECT rowid, NomeAluno FROM Alunos WHERE NomeAluno = ? ORDER BY rowid LIMIT 1",
                         {name});
    if (!key) {
        plainQuery(db, "SELECT rowid, NomeAluno FROM Alunos ORDER BY rowid LIMIT 64", {});
        return;
    }
    plainQuery(db, "SELECT rowid, NomeAluno FROM Alunos WHERE rowid < ? ORDER BY rowid DESC LIMIT 32", {},
               key);
    plainQuery(db, "SELECT rowid, NomeAluno FROM Alunos WHERE rowid > ? ORDER BY rowid LIMIT 64", {}, key);
}

void plainSearch(sqlite3 *db, const QByteArray &prefix)
{
    plainQuery(db,
               "SELECT rowid, NomeAluno FROM Alunos WHERE NomeAluno LIKE ? || '%' ESCAPE '\\' ORDER BY rowid "
               "LIMIT 1",
               {prefix});
}

void sendKey(QWidget *target, int key, const QString &text = {}, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
    QCoreApplication::processEvents(); // one turn of the event loop per keystroke, as between a person's keys
}

struct Figure {
    const char *what;
    double window;
    double plain;
    double ratio; // the median of the rounds' own ratios
};

double ratioOf(const std::vector<std::vector<double>> &samples)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < samples[0].size(); ++i)
        ratios.push_back(samples[0][i] / samples[1][i]);
    return bench::median(ratios);
}

} // namespace

int main(int argc, char *argv[])
{
    // The headless platform says at every pop-up that it cannot raise windows or grab the keyboard.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
        if (!message.startsWith(QLatin1String("This plugin does not support")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QTemporaryDir root;
    qputenv("TIVELMAR_ROOT", root.path().toUtf8());
    const QString path = studentsPath();
    if (!fill(path)) {
        std::fprintf(stderr, "could not fill %s\n", qPrintable(path));
        return 1;
    }
    registerComponents(app);
    WindowSet windows;
    windows.create();
    FormPresenca->show();
    QCoreApplication::processEvents();
    auto *box = FormPresenca->component<TDBLookupComboBox>(QStringLiteral("DBLookupComboBoxAluno"));
    box->setFocus();
    QCoreApplication::processEvents();

    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);

    std::vector<Figure> figures;
    const auto measure = [&](const char *what, const std::function<void()> &window,
                             const std::function<void()> &plain) {
        // The sides in turn, each first every other round.
        const auto samples =
            bench::alternate(rounds, {[&] { return timeMs(window); }, [&] { return timeMs(plain); }});
        figures.push_back({what, bench::median(samples[0]), bench::median(samples[1]), ratioOf(samples)});
    };
    const auto openList = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
        QCoreApplication::processEvents();
        if (!box->isListOpen())
            std::fprintf(stderr, "the list did not open\n");
        box->hidePopup();
    };
    const auto clearSearch = [&] { sendKey(box, Qt::Key_Escape); };

    measure("open the list, empty entry", openList, [&] { plainOpenList(db, {}); });
    // The same opening without the pop-up's drawing: the rows read through the list cursor.
    ListReader reader(*FormPresenca->component<TTable>(QStringLiteral("TableConexaoAluno")),
                      QStringLiteral("NomeAluno"));
    measure(
        "  its rows read (list reader)", [&] { reader.first(64); }, [&] { plainOpenList(db, {}); });

    const QList<std::pair<const char *, QString>> searches = {{"search \"m\"", QStringLiteral("m")},
                                                              {"search \"ma\"", QStringLiteral("a")},
                                                              {"search \"mar\"", QStringLiteral("r")},
                                                              {"search \"mari\"", QStringLiteral("i")}};
    // Each round types the four keys afresh; each key's window and plain times alternate.
    std::vector<std::vector<double>> windowKeys(size_t(searches.size()));
    std::vector<std::vector<double>> plainKeys(size_t(searches.size()));
    for (int i = 0; i < rounds; ++i) {
        clearSearch();
        for (qsizetype k = 0; k < searches.size(); ++k) {
            const QString typed = searches.at(k).second;
            const QByteArray prefix = (box->searchText() + typed).toUtf8();
            // The plain side first every other round; it changes nothing the window reads.
            if (i % 2 == 1)
                plainKeys[size_t(k)].push_back(timeMs([&] { plainSearch(db, prefix); }));
            windowKeys[size_t(k)].push_back(timeMs([&] { sendKey(box, 0, typed); }));
            if (i % 2 == 0)
                plainKeys[size_t(k)].push_back(timeMs([&] { plainSearch(db, prefix); }));
        }
    }
    for (qsizetype k = 0; k < searches.size(); ++k)
        figures.push_back({searches.at(k).first, bench::median(windowKeys[size_t(k)]),
                           bench::median(plainKeys[size_t(k)]),
                           ratioOf({windowKeys[size_t(k)], plainKeys[size_t(k)]})});
    // The last student: every row is read before it is found.
    measure(
        "search \"z\" (last row)",
        [&] {
            clearSearch();
            sendKey(box, 0, QStringLiteral("z"));
        },
        [&] { plainSearch(db, "z"); });
    measure(
        "search \"zx\" (no name)", [&] { sendKey(box, 0, QStringLiteral("x")); },
        [&] { plainSearch(db, "zx"); });
    measure("open the list on the last row", openList, [&] { plainOpenList(db, lastName); });
    measure(
        "  its rows read (list reader)",
        [&] {
            const auto row = reader.findEqual(QString::fromUtf8(lastName));
            reader.before(row->key, 32);
            reader.after(row->key, 64);
        },
        [&] { plainOpenList(db, lastName); });
    if (box->shownText() != QLatin1String(lastName))
        std::fprintf(stderr, "the search did not find the last student (%s)\n", qPrintable(box->shownText()));

    sqlite3_close(db);
    std::printf("%d students; median of %d rounds, the two sides in turn, milliseconds\n", students, rounds);
    std::printf("%-32s %10s %10s %7s\n", "operation", "window", "plain C", "ratio");
    for (const Figure &f : figures)
        std::printf("%-32s %10.3f %10.3f %7.2f\n", f.what, f.window, f.plain, f.ratio);
    for (const Figure &f : figures)
        bench::printRatio(QStringLiteral("lookup box, %1 students: %2 / C API")
                              .arg(students)
                              .arg(QString::fromUtf8(f.what).trimmed()),
                          f.window, f.window / f.ratio, 0);
    return 0;
}

// Draws the program's bitmaps into a folder; regenerate the committed ones from the repository root with
//   tivelmar-gen-pictures resources/pictures
#include "pictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>

using namespace tivelmar::pictures;

namespace {

QTextStream &err()
{
    // Built on the first call and shared by all later ones; each message ends in Qt::endl, which
    // also flushes it.
    static QTextStream stream(stderr);
    return stream;
}

// The default quality of -1 leaves the choice to the format's own setting; only the JPEG passes a
// value.
bool save(const QImage &image, const QString &path, const char *format, int quality = -1)
{
    if (image.save(path, format, quality))
        return true;
    err() << "cannot write " << path << Qt::endl;
    return false;
}

bool write(const QByteArray &bytes, const QString &path)
{
    QFile file(path);
    // A short write counts as a failure too. The file closes when this function returns, so verify
    // can read it back later.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        return true;
    err() << "cannot write " << path << Qt::endl;
    return false;
}

QString desktopIconName(int size)
{
    // Writing and checking both take the name from here, so they cannot drift apart: 48 gives
    // mainicon-48.png.
    return QStringLiteral("mainicon-%1.png").arg(size);
}

// Reads each file back and checks what the program relies on; reports every fault it finds.
bool verify(const QDir &folder, const std::vector<Picture> &glyphs)
{
    bool ok = true;
    const auto fail = [&ok](const QString &what) {
        err() << what << Qt::endl;
        ok = false;
    };

    for (const Picture &glyph : glyphs) {
        const QString path = folder.filePath(glyph.fileName);
        const QImage image(path);
        // A file that cannot be read gives a null image of size 0 x 0 and fails here. The size has
        // to be tested first, since the pixel read further down needs a full-sized image.
        if (image.size() != QSize(GlyphSize, GlyphSize))
            fail(path + QStringLiteral(": not 24 x 24"));
        else if (image.hasAlphaChannel() || image.depth() < 24)
            fail(path + QStringLiteral(": not 24-bit colour"));
        else if ((image.pixel(0, GlyphSize - 1) & 0xffffff) != (GlyphKey & 0xffffff))
            fail(path + QStringLiteral(": lower-left pixel is not the key colour"));
    }

    const QImage bar(folder.filePath(QStringLiteral("bar.jpg")));
    if (bar.size() != QSize(BarWidth, BarHeight)) {
        fail(QStringLiteral("bar.jpg: not 20 x 120"));
    } else {
        int previous = 0;
        for (int y = 0; y < BarHeight; ++y) {
            int rowLow = 255;
            int rowHigh = 0;
            for (int x = 0; x < BarWidth; ++x) {
                const QRgb p = bar.pixel(x, y);
                const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
                const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
                // JPEG is lossy, so the channels of a grey pixel may come back up to 2 levels
                // apart.
                if (high - low > 2)
                    fail(QStringLiteral("bar.jpg: tinted pixel at %1, %2").arg(x).arg(y));
                // Green stands for the grey level from here on, the other channels having just
                // been compared with it.
                rowLow = std::min(rowLow, qGreen(p));
                rowHigh = std::max(rowHigh, qGreen(p));
            }
            if (rowHigh - rowLow > 2)
                fail(QStringLiteral("bar.jpg: row %1 is not even").arg(y));
            // Equal neighbours pass, as 120 rows share only 51 grey levels; there is no tolerance
            // for a drop, so 206 followed by 205 is reported.
            if (rowHigh < previous)
                fail(QStringLiteral("bar.jpg: row %1 is darker than the one above").arg(y));
            previous = rowHigh;
        }
        // Accepts 203 to 207 at the top and 253 to 255 at the bottom.
        if (std::abs(qGreen(bar.pixel(0, 0)) - BarTopGrey) > 2 ||
            std::abs(qGreen(bar.pixel(0, BarHeight - 1)) - BarBottomGrey) > 2)
            fail(QStringLiteral("bar.jpg: wrong end colours"));
    }

    const QImage icon(folder.filePath(QStringLiteral("mainicon.png")));
    if (icon.size() != QSize(IconSize, IconSize) || icon.format() != QImage::Format_Indexed8 ||
        icon.colorCount() > 16)
        fail(QStringLiteral("mainicon.png: not a 32 x 32 image in at most 16 colours"));
    const QImage ico(folder.filePath(QStringLiteral("mainicon.ico")));
    // An icon file Qt cannot decode, for instance without its ICO plugin, loads as null and skips
    // the comparison. Both sides become ARGB32 so that pixels are compared, not palettes or
    // storage formats.
    if (!ico.isNull() &&
        ico.convertToFormat(QImage::Format_ARGB32) != icon.convertToFormat(QImage::Format_ARGB32))
        fail(QStringLiteral("mainicon.ico: differs from mainicon.png"));
    for (const int size : DesktopIconSizes) {
        if (size == IconSize)
            continue;
        const QImage grown(folder.filePath(desktopIconName(size)));
        // Scales the icon as read back from disk; PNG is lossless, so the match must be exact.
        if (grown.convertToFormat(QImage::Format_ARGB32) != scaledAppIcon(icon, size))
            fail(desktopIconName(size) + QStringLiteral(": not mainicon.png grown to %1 x %1").arg(size));
    }
    QFile svg(folder.filePath(QStringLiteral("mainicon.svg")));
    if (!svg.open(QIODevice::ReadOnly) || svg.readAll() != encodeSvg(icon))
        fail(QStringLiteral("mainicon.svg: differs from mainicon.png"));
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    // Lets the tool run without a display, while a platform set by the caller wins. This must come
    // before QGuiApplication is constructed, which reads the variable.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        err() << "usage: tivelmar-gen-pictures OUTPUT-FOLDER" << Qt::endl;
        return EXIT_FAILURE;
    }
    QDir folder(args.at(1));
    // Creates the folder itself along with any missing parents, and succeeds if it already exists.
    if (!folder.mkpath(QStringLiteral("."))) {
        err() << "cannot create " << args.at(1) << Qt::endl;
        return EXIT_FAILURE;
    }

    bool ok = true;
    const std::vector<Picture> glyphs = drawGlyphs();
    for (const Picture &glyph : glyphs)
        ok = save(glyph.image, folder.filePath(glyph.fileName), "PNG") && ok;
    ok = save(drawBar(), folder.filePath(QStringLiteral("bar.jpg")), "JPEG", 95) && ok;

    const QImage icon = drawAppIcon();
    ok = save(icon, folder.filePath(QStringLiteral("mainicon.png")), "PNG") && ok;
    ok = write(encodeIco(icon), folder.filePath(QStringLiteral("mainicon.ico"))) && ok;
    for (const int size : DesktopIconSizes)
        if (size != IconSize)
            ok = save(scaledAppIcon(icon, size), folder.filePath(desktopIconName(size)), "PNG") && ok;
    ok = write(encodeSvg(icon), folder.filePath(QStringLiteral("mainicon.svg"))) && ok;

    // Reading back happens only when every file was written, so old files left in the folder are
    // not checked in place of new ones.
    return ok && verify(folder, glyphs) ? EXIT_SUCCESS : EXIT_FAILURE;
}

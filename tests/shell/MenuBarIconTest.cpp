/*
 * Renders the tray icon in its connection phases and the window icon at several sizes, and judges
 * them by their pixels. The tests look at an image in two ways: coverage() counts drawn pixels and
 * checks their tint, while alphaMask() drops the colour so that two shapes can be compared.
 * Expected shapes come from SymbolIcon, or from the same glyph in another phase, so no reference
 * images are stored. The class runs through runMenuBarIconTest(), which needs an application
 * object to exist already.
 */
#include "MenuBarIcon.h"
#include "DrawnIcon.h"
#include "SymbolIcon.h"

#include <QtTest>

namespace {

const QColor ink(20, 20, 20);

// Pixels with any coverage, and whether every fully covered one has exactly `color`.
struct Coverage {
    // Pixels with an alpha above 0, the soft edges included.
    int covered = 0;
    // Pixels with an alpha of 255; the colour is judged on these alone.
    int solid = 0;
    int solidInOtherColour = 0;
};

// Partly covered pixels count as covered but are left out of the colour check, because rounding
// against their alpha can shift their colour a little. A fully transparent image gives three
// zeros.
Coverage coverage(const QImage& image, const QColor& color) {
    Coverage c;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor pixel = argb.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            ++c.covered;
            if (pixel.alpha() == 255) {
                ++c.solid;
                // rgb() leaves alpha out and compares eight bits per channel.
                if (pixel.rgb() != color.rgb())
                    ++c.solidInOtherColour;
            }
        }
    }
    return c;
}

// Two equal masks mean the same shape at the same size, whatever tint each image was drawn in.
QImage alphaMask(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32).convertToFormat(QImage::Format_Alpha8);
}

} // namespace

class MenuBarIconTest : public QObject {
    Q_OBJECT

private slots:
    // A failure here makes QtTest skip the whole class, since the comparisons with SymbolIcon's
    // drawings need the font.
    void initTestCase() { QVERIFY2(SymbolIcon::fontAvailable(), "the Material Icons font is missing"); }

    void colours() {
        QCOMPARE(MenuBarIcon::onColor(), QColor::fromRgbF(0.28f, 0.66f, 0.58f));
        QCOMPARE(MenuBarIcon::onPulseColor(), QColor::fromRgbF(0.40f, 0.85f, 0.76f));
        // As eight-bit channels, 0.28 of 255 is 71.4 and becomes 71, and 0.85 of 255 is 216.75 and
        // becomes 217.
        QCOMPARE(MenuBarIcon::onColor().toRgb().red(), 71);
        QCOMPARE(MenuBarIcon::onPulseColor().toRgb().green(), 217);
    }

    // The caller's ink is expected for off and connecting, the icon's own two colours for on; the
    // pulse may change the result only while on.
    void eachPhaseDrawsItsGlyphInItsColour_data() {
        QTest::addColumn<ConnectionPhase>("phase");
        QTest::addColumn<bool>("pulsing");
        QTest::addColumn<QColor>("color");
        QTest::addRow("off") << ConnectionPhase::off << false << ink;
        QTest::addRow("off ignores the pulse") << ConnectionPhase::off << true << ink;
        QTest::addRow("connecting") << ConnectionPhase::connecting << false << ink;
        QTest::addRow("on") << ConnectionPhase::on << false << MenuBarIcon::onColor();
        QTest::addRow("on, pulsing") << ConnectionPhase::on << true << MenuBarIcon::onPulseColor();
    }
    void eachPhaseDrawsItsGlyphInItsColour() {
        QFETCH(ConnectionPhase, phase);
        QFETCH(bool, pulsing);
        QFETCH(QColor, color);
        const QImage image = MenuBarIcon::render(phase, pulsing, MenuBarIcon::glyphSize, ink);
        QCOMPARE(image.size(), QSize(18, 18));
        const Coverage c = coverage(image, color);
        // Of the 324 pixels, between 21 and 303 must be covered, so neither an empty image nor a
        // filled square passes.
        QVERIFY(c.covered > 20);
        QVERIFY(c.covered < 18 * 18 - 20); // transparent parts stay transparent
        // With no solid pixel the colour check below would pass without having looked at anything.
        QVERIFY(c.solid > 0);
        QCOMPARE(c.solidInOtherColour, 0);
    }

    void onTintsTheSameGlyphAsOff() {
        const QImage off = MenuBarIcon::render(ConnectionPhase::off, false, 36, ink);
        const QImage on = MenuBarIcon::render(ConnectionPhase::on, false, 36, ink);
        const QImage pulse = MenuBarIcon::render(ConnectionPhase::on, true, 36, ink);
        QCOMPARE(alphaMask(on), alphaMask(off));
        QCOMPARE(alphaMask(pulse), alphaMask(off));
        // The masks were just found equal, so this difference can only be one of colour.
        QVERIFY(on != pulse);
    }

    void connectingShowsAnotherGlyph() {
        const QImage off = MenuBarIcon::render(ConnectionPhase::off, false, 18, ink);
        const QImage connecting = MenuBarIcon::render(ConnectionPhase::connecting, false, 18, ink);
        QVERIFY(alphaMask(connecting) != alphaMask(off));
        // Being different from off is not enough: the shape must be exactly the ellipsis symbol at
        // that size.
        QCOMPARE(alphaMask(connecting), alphaMask(SymbolIcon::render("ellipsis", 18, ink)));
    }

    void withoutTheGlyphResourceTheClipboardSymbolStandsIn() {
        const QString missing = QStringLiteral(":/no/such/MenuBarIcon.svg");
        const QImage off = MenuBarIcon::render(ConnectionPhase::off, false, 18, ink, missing);
        QCOMPARE(off.size(), QSize(18, 18));
        QVERIFY(coverage(off, ink).covered > 20);
        QCOMPARE(alphaMask(off), alphaMask(SymbolIcon::render("doc.on.clipboard", 18, ink)));
        QVERIFY(alphaMask(off) != alphaMask(MenuBarIcon::render(ConnectionPhase::off, false, 18, ink)));
        // The tint still applies to whatever glyph stands in.
        QCOMPARE(coverage(MenuBarIcon::render(ConnectionPhase::on, false, 18, ink, missing),
                          MenuBarIcon::onColor())
                     .solidInOtherColour,
                 0);
    }

    // The build's drawing at each of the tray's sizes, scaled at any other: a drawing missing
    // or unreadable would quietly show the stand-in symbol instead.
    void theGlyphIsDrawnAtEverySize_data() {
        QTest::addColumn<int>("size");
        for (int size : {16, 18, 22, 24, 32, 36, 48, 64, 20, 100})
            QTest::addRow("%d", size) << size;
    }
    void theGlyphIsDrawnAtEverySize() {
        QFETCH(int, size);
        const QImage off = MenuBarIcon::render(ConnectionPhase::off, false, size, ink);
        QCOMPARE(off.size(), QSize(size, size));
        // The floor grows with the area: more than 32 pixels at size 16, more than 1250 at size
        // 100.
        QVERIFY(coverage(off, ink).covered > size * size / 8);
        QVERIFY(alphaMask(off) != alphaMask(SymbolIcon::render("doc.on.clipboard", size, ink)));
    }

    void theWindowIconIsDrawnAtTheOfferedSizes() {
        for (int size : {16, 32, 64, 128}) {
            const QImage icon = DrawnIcon::load(QStringLiteral(":/ferrywick/resources/ferrywick"), size);
            QCOMPARE(icon.size(), QSize(size, size));
            // Opaque inside its rounded square, transparent at the corners.
            QCOMPARE(icon.pixelColor(size / 2, size / 2).alpha(), 255);
            QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
        }
        // A size that is not offered gives a null image and not a scaled one, unlike the tray
        // glyph, which is drawn at any size asked for above.
        QVERIFY(DrawnIcon::load(QStringLiteral(":/ferrywick/resources/ferrywick"), 17).isNull());
    }

    void theTrayIconOffersTheGlyphSize() {
        const QIcon icon = MenuBarIcon::image(ConnectionPhase::on, false);
        QVERIFY(icon.availableSizes().contains(QSize(18, 18)));
        // The ratio of 1.0 asks for 18 real pixels, so a scaled screen cannot change the size
        // compared below.
        const QImage pixels = icon.pixmap(QSize(18, 18), 1.0).toImage();
        QCOMPARE(pixels.size(), QSize(18, 18));
        QCOMPARE(coverage(pixels, MenuBarIcon::onColor()).solidInOtherColour, 0);
    }
};

// Returns QtTest's result, 0 when all passed, which the shared main adds to those of the other
// classes. By then argv[1] may have been cut down to a bare function name.
int runMenuBarIconTest(int argc, char** argv) {
    MenuBarIconTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MenuBarIconTest.moc"

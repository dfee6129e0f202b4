// The program's font draws every letter a learner reads beside Chinese: pinyin's tone marks and
// the IPA of the phonetic line, which the CJK font alone leaves blank.
#include "platform/qt/fonts.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace wf {

namespace {

// The dark pixels of text drawn black on white with the font.
int inkOf(const QString& text, const QFont& font) {
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return ink;
}

}  // namespace

class FontsTest : public QObject {
    Q_OBJECT

  private slots:
    void latinComesBeforeChinese() {
        const QStringList families = readableFontFamilies();
        QVERIFY2(!families.isEmpty() && families.first() == "DejaVu Sans",
                 qPrintable(families.join(", ")));
        QVERIFY2(families.contains("WenQuanYi Micro Hei"), qPrintable(families.join(", ")));
    }

    void everyLetterIsDrawn_data() {
        QTest::addColumn<QString>("letter");
        for (const char* letter : {"ā", "á", "ǎ", "à", "ǐ", "ǒ", "ǔ", "ǚ", "ü", "ɚ", "ə", "ɑ", "ʊ",
                                   "ŋ", "θ", "ʃ", "ʒ", "æ", "ɪ", "ˈ", "ɔ", "苹", "果"}) {
            QTest::newRow(letter) << QString::fromUtf8(letter);
        }
    }
    void everyLetterIsDrawn() {
        QFETCH(QString, letter);
        useReadableFonts();
        QFont font = QApplication::font();
        font.setPixelSize(32);
        QVERIFY2(inkOf(letter, font) > 0, qPrintable(letter + " is drawn blank"));
    }
};

}  // namespace wf

QTEST_MAIN(wf::FontsTest)
#include "fonts_test.moc"

// The conversion and normalisation dialogs on the X server: their forms
// laid out with every control visible and the Convert button's two icons.
// The pictures are kept in the test's folder for a look.
#include "ConvertTestTools.h"

#include "OxConvert.h"
#include "OxNormalizeDlg.h"
#include "OxRepackInfoPtrList.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QWindow>

namespace {

// Distinct colours in the picture: a form that drew nothing has one or two.
int Colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            seen.insert(image.pixel(x, y));
    return seen.size();
}

class ConvertScreenTest : public ConvertTest
{
};

TEST_F(ConvertScreenTest, TheDialogsShowTheirControls)
{
    const OxRepackInfoPtrListPtr document = Open(fixturePath("convert", "peak10.mp3"));
    QSettings().setValue("Warnings/ShowLameInstallDlg", false);
    {
        OxConvert dialog(controller, {document->Select(0, -1)}, window, 2, 50, false, false);
        dialog.show();
        ASSERT_TRUE(WaitFor([&] { return dialog.isVisible() && dialog.windowHandle()->isExposed(); }));
        auto* convert = dialog.findChild<QPushButton*>("pushButtonConvert");
        ASSERT_TRUE(convert);
        EXPECT_EQ(convert->iconSize(), QSize(64, 64));
        const QIcon icon = convert->icon();
        const QImage off = icon.pixmap(64, 64, QIcon::Normal, QIcon::Off).toImage();
        const QImage on = icon.pixmap(64, 64, QIcon::Normal, QIcon::On).toImage();
        EXPECT_GT(Colours(off), 8);
        EXPECT_NE(off, on);
        for (const char* name : {"comboBoxConvertEncoder", "comboBoxConvertFormat", "comboBoxConvertSampFreq",
                                 "horizontalSliderPitch", "horizontalSliderTempo", "labelPressToConvert"}) {
            QWidget* widget = dialog.findChild<QWidget*>(name);
            ASSERT_TRUE(widget) << name;
            EXPECT_TRUE(widget->isVisible()) << name;
            EXPECT_GT(widget->width(), 10) << name;
        }
        const QImage picture = dialog.grab().toImage();
        EXPECT_GT(Colours(picture), 20);
        picture.save(Out("convert.png"));
        off.save(Out("convert_icon.png"));
        on.save(Out("converting_icon.png"));
        dialog.reject();
    }
    OxRepackInfoPtrListPtr copy = document->Select(0, -1);
    OxRepackInfoPtrList::CalcNewFrameSizes(copy, false);
    OxNormalizeDlg dialog(copy, window);
    dialog.show();
    ASSERT_TRUE(WaitFor([&] {
        return dialog.findChild<QLabel*>("labelDecoding")->text() == "Peak volume found.";
    }));
    EXPECT_FALSE(dialog.findChild<QLabel*>("labelStepsdB")->text().isEmpty());
    const QImage picture = dialog.grab().toImage();
    EXPECT_GT(Colours(picture), 20);
    picture.save(Out("normalize.png"));
    dialog.reject();
    // Kept for a look when asked for.
    if (qEnvironmentVariableIsSet("FRAMELACE_KEEP_SCREENS"))
        m_dir.setAutoRemove(false);
}

} // namespace

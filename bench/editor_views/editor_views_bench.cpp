// Times each paint of the editing form's views over a long MP3: full
// repaints of the frame view at zoom 1, 4 and 16, scrolls by 1 and by 100
// frames, ten seconds of playback at 25 position reports a second with
// positions inside frames (frame view, both rulers, map), the overview
// picture's rebuild and a map paint. The form, offscreen, is 1600 x 400
// logical pixels, then as tall as a window's, with a frame view 400 high;
// run once per scale factor (QT_SCALE_FACTOR). Prints median, 95th
// percentile and maximum in milliseconds per case, with the goal.
#include "BenchDocument.h"
#include "OxFrameEditForm.h"
#include "OxFrameMapView.h"
#include "OxFrameRulerView.h"
#include "OxFrameWidget.h"
#include "WindowWiring.h"
#include "ui_OxFrameEditForm.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Times of one case, in milliseconds.
class Times
{
public:
    void Add(double ms) { m_ms.push_back(ms); }
    double Percentile(double p)
    {
        std::sort(m_ms.begin(), m_ms.end());
        return m_ms[std::min(m_ms.size() - 1, size_t(p * double(m_ms.size() - 1) + 0.5))];
    }
    void Print(const char* name, const char* goal)
    {
        std::printf("%-34s median %7.3f  p95 %7.3f  max %7.3f ms   (goal: %s)\n", name, Percentile(0.5),
                    Percentile(0.95), Percentile(1.0), goal);
    }

private:
    std::vector<double> m_ms;
};

double TimeMs(const std::function<void()>& call)
{
    QElapsedTimer timer;
    timer.start();
    call();
    return timer.nsecsElapsed() / 1e6;
}

// Times the widget's paint event, run into a picture of its device pixels:
// what the view's own painting costs, without the window system's buffer
// and its transfer, which differ from one platform to the next.
double PaintMs(QWidget* widget)
{
    static QHash<QWidget*, QPixmap> targets;
    QPixmap& target = targets[widget];
    const qreal ratio = widget->devicePixelRatioF();
    if (target.size() != widget->size() * ratio) {
        target = QPixmap(widget->size() * ratio);
        target.setDevicePixelRatio(ratio);
    }
    return TimeMs([&] { widget->render(&target, QPoint(), QRegion(), QWidget::RenderFlags()); });
}

} // namespace

// Times every case on the form at its present size.
void TimeViews(OxQmlController* controller, OxFrameEditForm* form)
{
    Ui::FrameEditForm* ui = form->ui;
    OxFrameWidget* frames = ui->widgetMP3Frames;
    const qint64 total = qint64(controller->totalFrames());
    std::printf("-- form %d x %d, frame view %d x %d, caret ruler %d x %d logical pixels\n", form->width(),
                form->height(), frames->width(), frames->height(), ui->widgetMP3CaretRuler->width(),
                ui->widgetMP3CaretRuler->height());
    const int rounds = 100;

    for (int zoom : {1, 4, 16}) {
        controller->setHZoom(zoom);
        controller->setScrollFrame(double(total / 2));
        PaintMs(frames);
        Times full;
        for (int i = 0; i < rounds; ++i) {
            frames->CalcViews();
            full.Add(PaintMs(frames));
        }
        const QByteArray name = QByteArray("frame view full repaint, zoom ") + QByteArray::number(zoom);
        full.Print(name.constData(), "p95 < 8, max < 16");
    }

    controller->setHZoom(4);
    for (int step : {1, 100}) {
        qint64 pos = total / 4;
        controller->setScrollFrame(double(pos));
        PaintMs(frames);
        Times scroll;
        for (int i = 0; i < rounds; ++i) {
            pos += step;
            controller->setScrollFrame(double(pos));
            scroll.Add(PaintMs(frames));
        }
        const QByteArray name = QByteArray("frame view scroll by ") + QByteArray::number(step);
        scroll.Print(name.constData(), "median < 2");
    }

    // Ten seconds of playback: 25 reports a second of a position that runs
    // on by 38.28 frames a second (44.1 kHz, 1152 samples).
    Times playFrames, playCaretRuler, playMapRuler, playMap;
    controller->setPlayState(OxQmlController::OxPlaying);
    double pos = double(total / 3);
    for (int i = 0; i < 250; ++i) {
        pos += 44100.0 / 1152 / 25;
        controller->PlayPositionChanged_triggered(pos, 8000, 9000);
        playFrames.Add(PaintMs(frames));
        playCaretRuler.Add(PaintMs(ui->widgetMP3CaretRuler));
        playMapRuler.Add(PaintMs(ui->widgetMP3MapRuler));
        playMap.Add(PaintMs(ui->widgetFrameMap));
    }
    controller->setPlayState(OxQmlController::OxStopped);
    playFrames.Print("playback: frame view", "median < 2");
    playCaretRuler.Print("playback: caret ruler", "median < 2, under 4");
    playMapRuler.Print("playback: map ruler", "median < 2, under 4");
    playMap.Print("playback: map", "median < 2, under 4");

    Times rebuild, mapPaint;
    for (int i = 0; i < 20; ++i) {
        ui->widgetFrameMap->CalcViews();
        rebuild.Add(PaintMs(ui->widgetFrameMap));
        mapPaint.Add(PaintMs(ui->widgetFrameMap));
    }
    const QSize screen = QGuiApplication::primaryScreen()->size();
    std::printf("overview picture on the %d x %d screen: %d frames per column, %d columns\n", screen.width(),
                screen.height(), ui->widgetFrameMap->mapPainter().framesPerColumn(),
                ui->widgetFrameMap->mapPainter().pixmapWidth());
    rebuild.Print("overview rebuild (with its paint)", "under 30");
    mapPaint.Print("map paint", "under 4");
}

int main(int argc, char** argv)
{
    BenchDocument bench(argc, argv);
    if (!bench.OpenSource())
        return 1;
    OxQmlController* controller = bench.controller;
    OxFrameEditForm form;
    form.setModel(bench.model);
    form.setController(controller);
    ConnectLikeTheWindow(controller, &form);
    form.SetAudioFragmentList(bench.model->GetAudioFragmentList());
    form.resize(1600, 400);
    form.show();
    QCoreApplication::processEvents();
    std::printf("frames %lld, scale %g\n", static_cast<long long>(controller->totalFrames()),
                qApp->devicePixelRatio());
    TimeViews(controller, &form);

    // As tall as a window's: the frame view 400 logical pixels high (the
    // caret ruler and the read-outs below take their share of the height).
    OxFrameWidget* frames = form.ui->widgetMP3Frames;
    for (int i = 0; i < 5 && frames->height() < 400; ++i) {
        form.resize(1600, form.height() + 400 - frames->height());
        QCoreApplication::processEvents();
    }
    TimeViews(controller, &form);
    return 0;
}

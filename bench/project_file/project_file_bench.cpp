// Times writing a project over a long MP3 cut into 1,000 fragments, each
// with runs of gain changes, and opening it again into a closed document as
// the open flow does: the check pass (no source opened) and the apply pass
// (the source scanned once, every fragment sharing its frame table). Prints
// the best of a few runs in milliseconds as "save_ms N" and "open_ms N".
#include "BenchDocument.h"
#include "BestTime.h"
#include "OxFileProperties.h"
#include "OxRepackInfo.h"

#include <QFileInfo>
#include <QMessageBox>

#include <boost/make_shared.hpp>

#include <cstdio>

namespace {

const int kFragments = 1000;

// The document's frames as kFragments pieces in a shuffled order, each with
// gain runs: 10 frames unchanged, 10 frames raised by 2 steps, and so on.
OxRepackInfoPtrListPtr editedList(OxRepackInfoPtrListPtr whole)
{
    OxRepackInfoPtr source = whole->GetStdList()->front();
    const qint64 total = whole->GetTotalFrames();
    const qint64 piece = total / kFragments;
    OxRepackInfoPtrListPtr list = OxRepackInfoPtrListPtr_Factory(source);
    for (int i = 0; i < kFragments; ++i) {
        const qint64 start = ((i * 379) % kFragments) * piece;
        OxRepackInfoPtr fragment = whole->Select(start, piece)->GetStdList()->front();
        for (qint64 f = 0; f < piece; ++f)
            fragment->SetGainChange(f, (f / 10) % 2 ? 2 : 0);
        list->GetStdList()->push_back(fragment);
    }
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    BenchDocument bench(argc, argv);
    // The media lie outside the Music folder; no notice may wait for a click.
    QSettings().setValue("Warnings/ShowMacMusicWarningDlg", false);
    OxQmlController* controller = bench.controller;
    OxQmlModel* model = bench.model;
    const QString error = bench.Open(bench.source);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    OxAudioFragmentListPtr view = model->GetAudioFragmentList();
    view->SetRepackInfoPtrList(editedList(view->GetRepackInfoPtrList()));
    for (int t = 0; t < 10; ++t) {
        OxTagPropertyPtr track = boost::make_shared<OxTagProperty>();
        track->setStartFrame(t * 10000);
        track->setEndFrame(t * 10000 + 5000);
        track->trackInfo()->title = QStringLiteral("Track %1").arg(t + 1);
        model->GetFileProperties()->AppendTrack(track);
    }
    controller->RaiseCalcViews();
    const qint64 frames = qint64(controller->totalFrames());

    const QString project = QFileInfo(bench.source).absolutePath() + "/hour128.flxproj";
    bool saved = true;
    BestTime save;
    for (int run = 0; run < bench.runs; ++run) {
        int button = QMessageBox::NoButton;
        save.Time([&] { saved = controller->saveProjectFileInternal(project, button) && saved; });
    }
    if (!saved) {
        std::fprintf(stderr, "save failed\n");
        return 1;
    }

    bool failed = false;
    BestTime open;
    for (int run = 0; run < bench.runs; ++run) {
        // Nothing open: the apply pass has to scan the source.
        controller->closeProject(true, false);
        open.Time([&] { failed = controller->loadProjectFileAsyncInternal(project, true) || failed; });
    }
    if (failed || qint64(controller->totalFrames()) != frames) {
        std::fprintf(stderr, "open failed\n");
        return 1;
    }
    std::printf("frames %lld\nfragments %d\nbytes %lld\nsave_ms %.3f\nopen_ms %.3f\n", static_cast<long long>(frames),
                kFragments, static_cast<long long>(QFileInfo(project).size()), save.Ms(), open.Ms());
    return 0;
}

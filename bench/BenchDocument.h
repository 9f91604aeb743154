// The program around a benchmark of the document: the start-up steps, an
// offscreen application with its own settings folder (the user's settings
// are not touched), and a window holding the model and then the controller
// bound to it, as the main window does. The command line of every such
// benchmark is SOURCE [RUNS].
#pragma once

#include "OxAudioFile.h"
#include "OxAudioFragmentList.h"
#include "OxFileTypeFactory.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"
#include "OxStartup.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

class BenchDocument
{
public:
    // Ends the program with the usage text when no source is given.
    BenchDocument(int& argc, char** argv)
        : source(Prepare(argc, argv))
        , runs(argc > 2 ? std::max(1, std::atoi(argv[2])) : 3)
        , m_app(argc, argv)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        model = new OxQmlModel(&m_window);
        controller = new OxQmlController(&m_window);
        controller->setModel(model);
    }

    // Closes the document and opens the whole file into it the way the file
    // flows do; the error text, empty on success.
    QString Open(const QString& path)
    {
        controller->closeProject();
        bool heAac = false;
        QString error;
        OxAudioFilePtr file = OxOpenAudioFile_Factory(path, heAac, error);
        if (!error.isEmpty())
            return error;
        OxRepackInfoPtr fragment = file->GetAudioFragment(0, -1, OxFragmentNormal);
        OxAudioFragmentListPtr view = OxAudioFragmentList_Factory(fragment);
        view->GetRepackInfoPtrList()->Append(fragment);
        model->SetAudioFragmentList(view);
        model->setProjectFile("");
        controller->RaiseCalcViews();
        controller->CalcInitialFramesViewPos();
        return QString();
    }

    // Opens the source of the command line; false, with the reason
    // printed, when it does not open.
    bool OpenSource()
    {
        const QString error = Open(source);
        if (!error.isEmpty())
            std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return error.isEmpty();
    }

    const QString source;
    // How many times each step is timed; the best time counts.
    const int runs;
    OxQmlModel* model;
    OxQmlController* controller;

private:
    // Checks the command line and runs the start-up steps that come before
    // the application object; the source path.
    static QString Prepare(int argc, char** argv)
    {
        if (argc < 2) {
            std::fprintf(stderr, "usage: %s SOURCE [RUNS]\n", argv[0]);
            std::exit(2);
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
        OxStartup::Prepare();
        return QString::fromLocal8Bit(argv[1]);
    }

    QApplication m_app;
    QTemporaryDir m_settings;
    QWidget m_window;
};

// What the dialog tests share: settings of their own per test, and running
// a dialog modally while a test acts on it as a user would.
#pragma once

#include "OxEngineTypes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

class QDialog;

// A test whose default QSettings live in a fresh folder of its own, under
// the program's organisation and application names.
class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override;

    QTemporaryDir m_settingsDir;
};

// Runs dialog.exec() and, once the dialog is up, the steps; returns what
// exec() returned. A dialog still open 10 s later fails the test and is
// rejected. A dialog that deletes itself on close is gone on return.
int ExecDriven(QDialog& dialog, const std::function<void()>& steps);

// Stream formats to size silence with: 44100 Hz MPEG-1 Layer III (1152
// samples a frame) and 48000 Hz AAC LC (1024 samples a frame).
OxFrameSizeInfoPtr Mp3Format();
OxFrameSizeInfoPtr AacFormat();

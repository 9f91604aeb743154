// Tools of the dialog tests: a fixture with empty settings, the addresses the
// xdg-open stub was asked to open, running a modal dialog while a test acts on
// it as a user would, and stream formats to size silence with.
#pragma once

#include "OxEngineTypes.h"

#include <QDialog>
#include <QPoint>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

class QLabel;

class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override;
};

// Waits up to five seconds until the stub has recorded `count` addresses and
// returns those recorded by then.
QStringList OpenedUrls(int count);

// A point of the first link in a shown label, found as a user finds it: by
// moving the pointer over the label until it turns into a pointing hand.
// (-1, -1) when there is none.
QPoint FindLink(QLabel* label);
// Clicks the first link of a shown label; false when it has none.
bool ClickLink(QLabel* label);

// Runs `dialog` modally; `answer` acts on it once it shows. Returns exec()'s
// result. A dialog still open 10 s later fails the test and is rejected; a
// dialog that deletes itself on close is gone on return.
int ExecAndAnswer(QDialog& dialog, std::function<void(QDialog&)> answer);

// 44100 Hz MPEG-1 Layer III (1152 samples a frame) and 48000 Hz AAC LC (1024
// samples a frame).
OxFrameSizeInfoPtr Mp3Format();
OxFrameSizeInfoPtr AacFormat();

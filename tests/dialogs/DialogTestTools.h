// Tools of the dialog tests: a fixture with empty settings, the addresses the
// xdg-open stub was asked to open, and a way to answer a modal dialog.
#pragma once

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
// result.
int ExecAndAnswer(QDialog& dialog, std::function<void(QDialog&)> answer);

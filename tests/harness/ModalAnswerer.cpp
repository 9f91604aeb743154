/*
 * Answers modal dialogs from a timer that goes on firing inside a dialog's own event loop. Each
 * poll looks at the active modal widget, stores what it shows in seen, and passes it to Answer
 * with the step at the same index, so steps and dialogs are paired by order alone. Live answerers
 * form a stack through s_newest and m_pOuter, and the one below takes over again when the top one
 * is destroyed.
 */
#include "ModalAnswerer.h"

#include "FileDialogAnswerer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>

namespace {
ModalAnswerer* s_newest = nullptr;
const qint64 kPatienceMs = 5000;
} // namespace

ModalAnswerer::Step ModalAnswerer::Box(QMessageBox::StandardButton button)
{
    Step step{Step::MessageBox};
    step.button = button;
    return step;
}

ModalAnswerer::Step ModalAnswerer::BoxEscape()
{
    // The button stays NoButton, which Answer turns into an Escape key press.
    return Step{Step::MessageBox};
}

ModalAnswerer::Step ModalAnswerer::Files(const QStringList& files)
{
    Step step{Step::FileDialog};
    step.files = files;
    return step;
}

ModalAnswerer::Step ModalAnswerer::Dialog(const QString& className, bool accept, bool tick)
{
    Step step{Step::Dialog};
    step.className = className;
    step.accept = accept;
    step.tick = tick;
    return step;
}

ModalAnswerer::Step ModalAnswerer::DialogEscape(const QString& className)
{
    // accept is false here, but Answer looks at escape first, so the dialog gets the key press and
    // not a plain reject().
    Step step = Dialog(className, false);
    step.escape = true;
    return step;
}

ModalAnswerer::ModalAnswerer(std::vector<Step> steps)
    : m_steps(std::move(steps))
    , m_pOuter(s_newest)
{
    s_newest = this;
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::Poll);
    m_timer.start(5);
}

ModalAnswerer::~ModalAnswerer()
{
    // Nested answerers are to end in reverse order of their making, as local variables do: the
    // newest hands back to the one it covered.
    if (s_newest == this)
        s_newest = m_pOuter;
}

QStringList ModalAnswerer::Classes() const
{
    QStringList classes;
    for (const Seen& s : seen)
        classes << s.className;
    return classes;
}

void ModalAnswerer::Poll()
{
    QWidget* widget = QApplication::activeModalWidget();
    if (this != s_newest || !widget || !widget->isVisible())
        return;
    // m_last is a guarded pointer that turns null when its dialog is deleted, so a new dialog at
    // the same address is not taken for the old one.
    if (widget == m_last) {
        // An answer the dialog did not take: closed, so that the test fails
        // on what it gets instead of waiting for ever.
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && m_answeredAt.elapsed() > kPatienceMs)
            dialog->reject();
        return;
    }
    // Set together, so that the patience check above never reads a timer that was not started.
    m_last = widget;
    m_answeredAt.start();
    Seen s;
    s.className = QString::fromLatin1(widget->metaObject()->className());
    s.title = widget->windowTitle();
    s.parent = widget->parentWidget();
    if (auto* box = qobject_cast<QMessageBox*>(widget)) {
        s.text = box->text();
        s.icon = box->icon();
        s.buttons = box->standardButtons();
        // A box without a default button, or with a custom one, is recorded as NoButton.
        if (QPushButton* defaultButton = box->defaultButton())
            s.defaultButton = box->standardButton(defaultButton);
    } else if (auto* files = qobject_cast<QFileDialog*>(widget)) {
        s.directory = files->directory().absolutePath();
        s.nameFilters = files->nameFilters();
        s.acceptMode = files->acceptMode();
        s.fileMode = files->fileMode();
        s.confirmsOverwrite = !files->testOption(QFileDialog::DontConfirmOverwrite);
    }
    seen.push_back(s);

    // The new entry's index picks the step. With two steps, the third dialog has index 2 and is
    // rejected below.
    const size_t index = seen.size() - 1;
    if (index < m_steps.size()) {
        Answer(widget, m_steps[index]);
    } else if (auto* dialog = qobject_cast<QDialog*>(widget)) {
        // Not expected: closed, so that the test goes on to fail its checks.
        dialog->reject();
    }
}

void ModalAnswerer::Answer(QWidget* widget, const Step& step)
{
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (!dialog)
        return;
    // Message boxes and file dialogs are QDialogs too, so they are handled before the general
    // case.
    if (auto* box = qobject_cast<QMessageBox*>(widget)) {
        // A step of another kind, or a button the box lacks, ends in Escape: Box(Yes) on a box
        // with only Ok does not press Ok. The step is used up all the same.
        if (step.kind == Step::MessageBox && step.button != QMessageBox::NoButton && box->button(step.button)) {
            box->button(step.button)->click();
        } else {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
        }
        return;
    }
    if (auto* files = qobject_cast<QFileDialog*>(widget)) {
        FileDialogAnswerer::Choose(files, step.kind == Step::FileDialog ? step.files : QStringList());
        return;
    }
    // The class name must match exactly; a step naming a base class rejects the dialog.
    if (step.kind != Step::Dialog || step.className != QLatin1String(widget->metaObject()->className())) {
        dialog->reject();
        return;
    }
    if (step.tick) {
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
            box->setChecked(true);
    }
    if (step.escape) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
    } else if (step.accept) {
        dialog->accept();
    } else {
        dialog->reject();
    }
}

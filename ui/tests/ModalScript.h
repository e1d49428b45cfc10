#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>

class QWidget;

// Plays the user in front of the modal dialogs a command opens: each modal
// widget that appears gets the next step. A modal nobody expected, also one
// that opens during a step, is recorded and closed, so that a test fails at
// once instead of hanging.
class ModalScript : public QObject {
    Q_OBJECT
public:
    using Step = std::function<void(QWidget* modal)>;

    ModalScript();
    ~ModalScript() override;

    ModalScript& Then(Step step);

    bool Finished() const { return steps_.empty(); }
    const QStringList& Unexpected() const { return unexpected_; }

private:
    void Poll();

    std::deque<Step> steps_;
    QPointer<QWidget> stepping_;  // the modal whose step runs
    QStringList unexpected_;
    QTimer timer_;
};

// Steps for the file dialog and the message boxes.
ModalScript::Step ChooseFile(const QString& path);
ModalScript::Step CancelDialog();

struct SeenBox {
    QString text;
    QString shownText;  // what its label shows, as a screen reader reads it out
    QString caption;
    int icon = -1;
    QStringList buttons;
    const QWidget* owner = nullptr;
};
ModalScript::Step ReadAndCloseBox(SeenBox& seen);

// What a file dialog looked like when it opened.
struct SeenFileDialog {
    QString typedName;
    QStringList nameFilters;
    QString defaultSuffix;
    int acceptMode = -1;
    bool confirmsOverwrite = true;
    bool native = true;
    QString directory;
};
ModalScript::Step InspectFileDialog(SeenFileDialog& seen, ModalScript::Step then);

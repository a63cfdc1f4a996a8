#pragma once
// The progress line of every worker owner: a bar with the stage text, the
// transfer speed and the percentage laid over it.

#include <QProgressBar>

#include <memory>

namespace Ui {
class ProgressBarWgt;
}
class QLabel;

class ProgressBarWgt : public QProgressBar
{
    Q_OBJECT

public:
    explicit ProgressBarWgt(QWidget *parent = nullptr);
    ~ProgressBarWgt() override;

    // The stage text, after two blanks.
    void setText(const QString &text);
    // show false: bar 0, speed and percentage emptied and hidden. Otherwise
    // the bar takes percent when it lies in 0..100 (else it keeps its value),
    // the speed (megabytes per second) shows as "MB/s" from 1 on, as "kb/s"
    // (x 1024) below and not at all when exactly 0, and the percentage, clamped
    // to 0..100, shows when it is above 0 or a speed is given.
    void setProgress(bool show, int percent, float speed);

    QLabel *textLabel() const;
    QLabel *speedLabel() const;
    QLabel *percentLabel() const;

private:
    std::unique_ptr<Ui::ProgressBarWgt> ui;
};

// The place a worker owner shares between its progress line and its status
// label (one of the two shows): showProgress true hides the label and shows
// the reset progress line with text; false hides the progress line and shows
// the label with text.
void ShowProgressOrStatus(ProgressBarWgt *progress, QLabel *status, bool showProgress, const QString &text);

/*
 * A progress bar carrying three child labels from its designer form: the stage text, the transfer
 * speed and the percentage. Each setProgress call decides whether the speed and percentage show.
 * ShowProgressOrStatus switches a shared place between this bar and a status label, and resets the
 * bar each time it shows it.
 */
#include "ui/widgets/ProgressBarWgt.h"

#include "ui/texts/StatusText.h"

#include "ui_ProgressBarWgt.h"

#include <algorithm>

ProgressBarWgt::ProgressBarWgt(QWidget *parent)
    : QProgressBar(parent), ui(std::make_unique<Ui::ProgressBarWgt>())
{
    // The speed and percentage stay hidden until setProgress is called with show true.
    ui->setupUi(this);
    ui->label_speed->clear();
    ui->label_speed->hide();
    ui->label_progress->clear();
    ui->label_progress->hide();
}

ProgressBarWgt::~ProgressBarWgt() = default;

void ProgressBarWgt::setText(const QString &text)
{
    ui->label_text->setText(QLatin1String("  ") + text);
}

void ProgressBarWgt::setProgress(bool show, int percent, float speed)
{
    if (!show) {
        setValue(0);
        ui->label_speed->clear();
        ui->label_speed->hide();
        ui->label_progress->clear();
        ui->label_progress->hide();
        return;
    }

    // QProgressBar ignores a value outside its range, keeping the previous one.
    setValue(percent);

    if (speed == 0.0f) {
        ui->label_speed->clear();
        ui->label_speed->hide();
    } else {
        if (speed >= 1.0f)
            ui->label_speed->setText(QString::number(speed, 'f', 2) + QLatin1String("MB/s"));
        else
            ui->label_speed->setText(QString::number(speed * 1024.0f, 'f', 2) + QLatin1String("kb/s"));
        ui->label_speed->show();
    }

    // For example, percent 150 with speed 0.5: the bar keeps its old value, the speed reads
    // 512.00kb/s and this label reads 100%. Percent 0 with speed 0 hides both labels.
    const int shown = std::clamp(percent, 0, 100);
    if (shown > 0 || speed != 0.0f) {
        ui->label_progress->setText(QString::number(shown) + QLatin1Char('%'));
        ui->label_progress->show();
    } else {
        ui->label_progress->clear();
        ui->label_progress->hide();
    }
}

QLabel *ProgressBarWgt::textLabel() const { return ui->label_text; }
QLabel *ProgressBarWgt::speedLabel() const { return ui->label_speed; }
QLabel *ProgressBarWgt::percentLabel() const { return ui->label_progress; }

void ShowProgressOrStatus(ProgressBarWgt *progress, QLabel *status, bool showProgress, const QString &text)
{
    if (showProgress) {
        status->hide();
        // Cleared first, so the speed and percentage of an earlier run do not show beside the new
        // text.
        progress->setProgress(false, 0, 0.0f);
        progress->setText(text);
        progress->show();
    } else {
        progress->hide();
        // A notice, not an outcome: the colour of success.
        ShowStatusText(status, text, true);
        status->show();
    }
}

#pragma once
// The boot logo dialog: choose the picture the processor shows when it
// starts, check it against the model's logo size and file types, preview it
// and send it to the processor as its device file "LOGO".

#include "JxCore/Records/JxKYRRanges.h"

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class startingLogo;
}
class JxKYRController;
class JxPicture;
class ProgressBarWgt;
class WorkerOwner;

// The preview of a picture in the 500 x 375 box: scaled down, keeping its
// aspect ratio, only when it is wider and higher than the box.
QPixmap LogoPreview(const QPixmap &picture);

// The filter of the picture picker: the type chosen in the dialog first,
// then every type the model allows when it allows more than one; any file
// when no type is known.
QString LogoPickerFilter(const QStringList &types, const QString &chosen);

class startingLogo : public QWidget
{
    Q_OBJECT

public:
    explicit startingLogo(JxKYRController *controller, QWidget *parent = nullptr);
    ~startingLogo() override;

    Ui::startingLogo *form() const { return ui.get(); }
    QString chosenPath() const { return m_strLOGO_FileName; }
    // The load's worker and its progress line.
    WorkerOwner *workerOwner() const { return m_pWorker; }
    ProgressBarWgt *progressLine() const { return m_pProgress; }

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_pushButton_save_clicked();
    void on_pushButton_cancel_clicked();
    void on_pushButtonopen_clicked();

private:
    // Shows the picture the check decoded; the file is not read again.
    void preview(const JxPicture &picture);
    void showLoadResult(int result);

    std::unique_ptr<Ui::startingLogo> ui;
    JxKYRController *m_pController;
    LogoLimits m_limits;
    std::vector<std::wstring> m_fileTypes;
    QString m_strLOGO_FileName;
    ProgressBarWgt *m_pProgress = nullptr;
    WorkerOwner *m_pWorker = nullptr;
};

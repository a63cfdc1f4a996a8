#pragma once
// The version box: the program's name and a version made from its build date.

#include <QDate>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class KYRVersion;
}

// The date of a compiler build-date text ("Jun 15 2022"; a day below 10 is
// padded with a blank, "Jun  5 2022"); invalid when the text is not one.
QDate DateFromBuildText(const QString &text);
// "KYR Vureziv pro V" + the date as yyyy.MM.dd + ".00".
QString VersionTextFor(const QDate &date);
// This program's build date, read once per run.
QDate ProgramBuildDate();

class KYRVersion : public QWidget
{
    Q_OBJECT

public:
    explicit KYRVersion(QWidget *parent = nullptr);
    ~KYRVersion() override;

    Ui::KYRVersion *form() const { return ui.get(); }

private slots:
    void on_pushButton_clicked();

private:
    std::unique_ptr<Ui::KYRVersion> ui;
};

/*
 * Builds the version box: the compiler's build-date text is parsed once into a QDate, turned into
 * a version text for the label, and the button closes the box.
 */
#include "ui/connection/KYRVersion.h"

#include "ui/common/ResourcePaths.h"
#include "ui/dialogs/DialogWindow.h"

#include "ui_KYRVersion.h"

#include <QLocale>

QDate DateFromBuildText(const QString &text)
{
    // The compiler pads a day below 10 with a blank; "dd" wants a zero.
    QString padded = text;
    // Example: "Jun  5 2022" becomes "Jun 05 2022", which "MMM dd yyyy" reads as 5 June 2022; a
    // two-digit day has no double blank and stays as it is.
    padded.replace(QStringLiteral("  "), QStringLiteral(" 0"));
    // The English locale is needed because the build-date month abbreviations are English whatever
    // the system locale is.
    return QLocale(QLocale::English).toDate(padded, QStringLiteral("MMM dd yyyy"));
}

QString VersionTextFor(const QDate &date)
{
    return QStringLiteral("KYR Vureziv pro V") + date.toString(QStringLiteral("yyyy.MM.dd")) +
           QStringLiteral(".00");
}

QDate ProgramBuildDate()
{
    static const QDate date = DateFromBuildText(QStringLiteral(__DATE__));
    return date;
}

KYRVersion::KYRVersion(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::KYRVersion>())
{
    ui->setupUi(this);
    SetUpDialogWindow(this, DialogTitleBar::WindowOnly);
    setWindowTitle(QStringLiteral("Version"));
    ui->label_2->setStyleSheet(QStringLiteral("image: url(%1);").arg(QString::fromUtf8(ResourcePaths::VersionPicture)));
    ui->label->setText(VersionTextFor(ProgramBuildDate()));
}

KYRVersion::~KYRVersion() = default;

void KYRVersion::on_pushButton_clicked()
{
    close();
}

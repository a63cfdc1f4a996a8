#pragma once
// The question "是否加载此配置？" after a controller file was imported. It
// reports the answer and closes; the asker connects to both signals before
// showing it and does not touch it afterwards (it deletes itself on close).
// Closing it by its frame emits neither signal: the asker learns that from
// the prompt's destruction.

#include <QDialog>

namespace Ui {
class Dig_tip_addpara;
}

class Dig_tip_addpara : public QDialog
{
    Q_OBJECT

public:
    explicit Dig_tip_addpara(QWidget *parent = nullptr);
    ~Dig_tip_addpara() override;

    Ui::Dig_tip_addpara *form() const { return ui; }

signals:
    void comfireparaSignal();
    void cancelparaSignal();

private slots:
    void on_pushButton_confire_clicked();
    void on_pushButton_2_clicked();

private:
    Ui::Dig_tip_addpara *ui;
};

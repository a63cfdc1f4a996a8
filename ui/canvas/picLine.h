#pragma once
// The picture of the layout limits: how windows occupy output channels and
// why a layout can exceed the model's channel budget.

#include <QWidget>

namespace Ui {
class picLine;
}

class picLine : public QWidget
{
    Q_OBJECT

public:
    explicit picLine(QWidget *parent = nullptr);
    ~picLine() override;

    Ui::picLine *form() const { return ui; }

private:
    Ui::picLine *ui;
};

#pragma once
// A label that reports a left click (on release).

#include <QLabel>

class MyClickLabel : public QLabel
{
    Q_OBJECT

public:
    explicit MyClickLabel(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

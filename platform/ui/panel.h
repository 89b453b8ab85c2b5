#pragma once

#include <QFrame>

// A raised panel that holds other controls, with an optional caption in its middle.
class TPanel : public QFrame
{
public:
    explicit TPanel(QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
};

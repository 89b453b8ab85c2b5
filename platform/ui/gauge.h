#pragma once

#include <QColor>
#include <QWidget>

// A horizontal bar showing Progress between MinValue and MaxValue, optionally with the percentage.
// Progress always stays within the range; moving a bound past the other one moves both.
class TGauge : public QWidget
{
public:
    explicit TGauge(QWidget *parent = nullptr);

    int MinValue() const { return m_min; }
    void SetMinValue(int value);
    int MaxValue() const { return m_max; }
    void SetMaxValue(int value);
    int Progress() const { return m_progress; }
    void SetProgress(int value);
    int PercentDone() const; // 0 for an empty range

    QColor ForeColor() const { return m_foreColor; }
    void SetForeColor(const QColor &color);
    QColor BackColor() const { return m_backColor; }
    void SetBackColor(const QColor &color);
    bool ShowText() const { return m_showText; }
    void SetShowText(bool show);

    QSize sizeHint() const override { return {200, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_min = 0;
    int m_max = 100;
    int m_progress = 0;
    QColor m_foreColor = Qt::black;
    QColor m_backColor = Qt::white;
    bool m_showText = true;
};

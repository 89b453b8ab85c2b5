#pragma once

#include <QPointer>
#include <QTabWidget>

class TPageControl;

// One page of a page control. A page whose tab is hidden keeps its controls but cannot be chosen.
class TTabSheet : public QWidget
{
public:
    TTabSheet(TPageControl *pageControl, const QString &caption);

    TPageControl *PageControl() const { return m_pageControl; }
    int PageIndex() const;
    QString Caption() const;
    void SetCaption(const QString &caption);
    bool TabVisible() const;
    void SetTabVisible(bool visible);

private:
    QPointer<TPageControl> m_pageControl;
};

// Pages behind tabs. Hiding the tab of the active page brings the next visible page to the front.
class TPageControl : public QTabWidget
{
public:
    explicit TPageControl(QWidget *parent = nullptr) : QTabWidget(parent) {}

    int PageCount() const { return count(); }
    TTabSheet *Pages(int index) const;
    TTabSheet *ActivePage() const;
    void SetActivePage(TTabSheet *page);
};

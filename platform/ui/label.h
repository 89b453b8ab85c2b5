#pragma once

#include "platform/ui/uievents.h"

#include <QLabel>

// A text label. Captions are plain text; OnMouseDown lets a label act as a hyperlink.
class TLabel : public QLabel
{
public:
    explicit TLabel(const QString &caption = {}, QWidget *parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }

    TNotifyEvent OnMouseDown;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

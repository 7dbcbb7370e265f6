#pragma once

#include "profile_chart_model.h"

#include <QWidget>

class QPainter;
class QPalette;
class QRectF;

namespace kw {

/// "ProfileChartView": the charging sequence drawn with QPainter. The reached sections stand side by
/// side with the maximum charging current as a step line on the left axis and the maximum charging
/// voltage as one on the right axis; each boundary carries the forward conditions that lead across it.
/// In Booster and CAN mode the model's note stands in place of the sections.
class ProfileChartWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ProfileChartWidget(QWidget *parent = nullptr);

    void setModel(ProfileChartModel model);
    const ProfileChartModel &model() const { return m_model; }

    /// Paints the chart into rect of any paint device (the widget, an image, an SVG generator, a
    /// printer) in the widget's palette. Sizes follow rect, so the picture is the same at any resolution.
    void paint(QPainter &painter, const QRectF &rect) const;
    /// The same in the colours of palette.
    void paint(QPainter &painter, const QRectF &rect, const QPalette &palette) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    ProfileChartModel m_model;
};

} // namespace kw

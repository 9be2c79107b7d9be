#pragma once
// A label that wraps its text at blanks only, never inside a run of
// Japanese text, and stacks its lines one em apart.

#include <QLabel>
#include <QStringList>
#include <QVector>

namespace palquin::about {

class WrapLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The text as it is drawn, one string per line, without the blanks at
    // the breaks.
    QStringList lines() const;
    // The distance from one line to the next.
    qreal linePitch() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Word {
        int start;
        int length;
        qreal x;
    };
    using Line = QVector<Word>;
    QVector<Line> layoutLines() const;
};

}  // namespace palquin::about

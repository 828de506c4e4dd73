/*
 * Declares the scroll area that shows one layout node: setNode fills it, and the accessors expose
 * its labels and trees.
 */
#pragma once

#include "store/Snapshots.h"

#include <QScrollArea>

namespace mirelto {

class JSONTreeView;
class SectionLabel;
class ThemedLabel;

// One node of the layout tree: name and kind, frame, text, style and props.
class NodeDetail : public QScrollArea {
    Q_OBJECT
public:
    explicit NodeDetail(QWidget* parent = nullptr);

    void setNode(const LayoutNode& node);

    // "x 10.5 · y 0 · 100 × 44".
    static QString frameLine(const LayoutRect& frame);

    ThemedLabel* nameLabel() const { return name_; }
    ThemedLabel* kindLabel() const { return kind_; }
    ThemedLabel* frameLabel() const { return frame_; }
    ThemedLabel* textLabel() const { return text_; }
    JSONTreeView* styleTree() const { return style_; }
    JSONTreeView* propsTree() const { return props_; }
    bool showsFrame() const;
    bool showsText() const;
    bool showsStyle() const;

private:
    ThemedLabel* name_;
    ThemedLabel* kind_;
    // Captions are kept for the fields that setNode can hide, so that each goes with its field.
    SectionLabel* frameCaption_;
    ThemedLabel* frame_;
    SectionLabel* textCaption_;
    ThemedLabel* text_;
    SectionLabel* styleCaption_;
    JSONTreeView* style_;
    JSONTreeView* props_;
    // The id last given to setNode, empty before the first call; it decides whether the trees are
    // updated or reset.
    std::optional<QString> shownId_;
};

} // namespace mirelto

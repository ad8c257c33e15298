#pragma once
// Where a plot writes its read-outs: the main frame's status-bar panes, its cursor
// information bar and the selection of its X-ray line list. One object serves every plot
// window, so the texts last written are shared by all of them.

#include <array>
#include <string>

class PlotReadout {
public:
    virtual ~PlotReadout() = default;

    // Pane 1 to 4: nearest Ka, Kb, La, Lb lines; pane 5: energy and rate under the mouse.
    virtual void setStatusPane(int pane, const std::string &text) = 0;
    // Line 0 Left, 1 Right, 2 Peak, 3 Ka, 4 Kb, 5 La, 6 Lb.
    virtual void setCursorInfo(int line, const std::string &text) = 0;
    virtual bool cursorInfoVisible() const = 0;
    virtual void showCursorInfo(bool show) = 0;
    virtual void selectElement(const std::string &symbol) = 0;
    virtual bool xrayBarVisible() const = 0;

    // Shared read-out state: the four line texts last written to the cursor information,
    // and the element last selected in the X-ray line list.
    std::array<std::string, 4> lastLineTexts;
    std::string lastSelectedSymbol;
};

// A read-out that goes nowhere, for a plot without a main frame.
class NullPlotReadout : public PlotReadout {
public:
    void setStatusPane(int, const std::string &) override {}
    void setCursorInfo(int, const std::string &) override {}
    bool cursorInfoVisible() const override { return m_visible; }
    void showCursorInfo(bool show) override { m_visible = show; }
    void selectElement(const std::string &) override {}
    bool xrayBarVisible() const override { return false; }

private:
    bool m_visible = false;
};

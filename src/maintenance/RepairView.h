#pragma once
// What the repair and the upgrade ask of the login window (FrmLogIn): its progress
// strip "Progreso", the two buttons of the repair panel and the panel itself. The
// form implements it and installs itself; without a window (tools, tests that do not
// install one) the operations simply have nothing to show.
#include <QString>

namespace vx {

class IProgressStrip {
public:
    virtual ~IProgressStrip() = default;
    virtual void setProgressVisible(bool visible) = 0;  // shown and repainted at once
    virtual void setProgress(int percent) = 0;          // BarraProgreso with the percentage
};

class IRepairView : public IProgressStrip {
public:
    // "Intentar reparar" and "Cancelar" with their frames and underlines.
    virtual void setRepairButtonsEnabled(bool enabled) = 0;
    virtual void setRepairPanelVisible(bool visible) = 0;  // picRepararBase
    virtual void refresh() = 0;
};

IRepairView* repairView();
void setRepairView(IRepairView* view);

// The installed view's strip, silent when no view is installed.
class Strip {
public:
    explicit Strip(IProgressStrip* view) : view_(view) {}
    void show() const { if (view_) view_->setProgressVisible(true); }
    void hide() const { if (view_) view_->setProgressVisible(false); }
    void set(int percent) const { if (view_) view_->setProgress(percent); }

private:
    IProgressStrip* view_;
};

}  // namespace vx

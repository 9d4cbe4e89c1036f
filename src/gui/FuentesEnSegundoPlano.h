#pragma once
// The font configuration of the system takes a few milliseconds to load, and the first
// text of the window waits for it. Loading it on a worker while the application connects
// to the display takes it off that path; the toolkit then finds it loaded.
#include <thread>

namespace vx::gui {

class FuentesEnSegundoPlano {
public:
    FuentesEnSegundoPlano();
    ~FuentesEnSegundoPlano();  // waits for the worker
    FuentesEnSegundoPlano(const FuentesEnSegundoPlano&) = delete;
    FuentesEnSegundoPlano& operator=(const FuentesEnSegundoPlano&) = delete;

private:
    std::thread worker_;
};

}  // namespace vx::gui

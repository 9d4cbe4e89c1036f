#pragma once
// Ending the program is one call. It throws ProgramEnd, which only the top of the
// event dispatch catches: it discards every form and quits with the code.
namespace vx {

struct ProgramEnd {
    int exitCode = 0;
};

[[noreturn]] void End(int exitCode = 0);

// Runs f and goes on whatever it throws, except the program end: for statements a
// handler may skip when they fail.
template <class F>
void ignora(F&& f) {
    try {
        f();
    } catch (const ProgramEnd&) {
        throw;
    } catch (...) {
    }
}

}  // namespace vx

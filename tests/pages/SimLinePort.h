// A port that hands every request line to the simulated bus in-process, as the
// pseudo-terminal would.
#pragma once

#include "drivelink/BusPort.h"
#include "sim/SimBus.h"

class CSimLinePort : public CBusPort {
public:
    explicit CSimLinePort(CSimBus& bus) : m_bus(bus) {}
    bool Open(const std::string&) override { return true; }
    bool Transfer(std::string& text, int) override {
        text = m_bus.Exchange(text);
        return true;
    }

private:
    CSimBus& m_bus;
};

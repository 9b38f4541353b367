#pragma once

// A window stand-in for the sound state: it records the messages that would
// be shown and the requests to switch Timer1, and shows nothing.

#include "global_module.h"

#include <string>
#include <vector>

namespace soundtest {

class RecordingHost : public GlobalModule::Host {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void SetTimer1Enabled(bool enabled) override { timerRequests.push_back(enabled); }

    std::vector<std::string> messages;
    std::vector<bool> timerRequests;
};

}  // namespace soundtest

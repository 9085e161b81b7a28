// The window's events (mouse, touch screen, keyboard, text, game pads) fed to the input service.
#pragma once

namespace ct {
class Input;
class RenderService;
// Registers a listener of the drawing service's window events that queues them on `input`.
// Returns the listener's id.
int InstallSdlInput(Input& input, RenderService& render);
}  // namespace ct

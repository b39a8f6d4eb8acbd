#include "platform/wayland/aliran_pipewire.h"

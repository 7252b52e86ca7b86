"""Names of the vr::EVRInitError values a connection attempt answers."""

from types import MappingProxyType
from typing import Mapping

from ._errors import HalvexTypeError

# The 1.0.x values, as the C table
# common/openvr_names/include/openvr_names/init_error_names.h names them (the
# binding's test checks that the two agree).
INIT_ERROR_NAMES: Mapping[int, str] = MappingProxyType({
    0: "VRInitError_None",
    1: "VRInitError_Unknown",
    100: "VRInitError_Init_InstallationNotFound",
    101: "VRInitError_Init_InstallationCorrupt",
    102: "VRInitError_Init_VRClientDLLNotFound",
    104: "VRInitError_Init_FactoryNotFound",
    105: "VRInitError_Init_InterfaceNotFound",
    108: "VRInitError_Init_HmdNotFound",
    109: "VRInitError_Init_NotInitialized",
    110: "VRInitError_Init_PathRegistryNotFound",
    121: "VRInitError_Init_NoServerForBackgroundApp",
})


def init_error_name(code: int) -> str:
    """The name of what init() returned, e.g. "VRInitError_Init_HmdNotFound" for
    108; for a value without a name here (newer runtimes add errors) its number
    as text, e.g. "4242"."""
    if isinstance(code, bool) or not isinstance(code, int):
        raise HalvexTypeError(f"an init error is an int, not {type(code).__name__}")
    return INIT_ERROR_NAMES.get(code, str(code))

"""The one exception type of the package, and its argument-error forms."""


class HalvexError(Exception):
    """The library, its C runtime or the simulated runtime could not be found or
    used, or an argument was refused; the message says which, and what to do."""


class HalvexValueError(HalvexError, ValueError):
    """An argument of the right type but outside what the library takes."""


class HalvexTypeError(HalvexError, TypeError):
    """An argument of a type the library does not take."""

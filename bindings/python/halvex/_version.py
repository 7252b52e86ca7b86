"""The package's version: the library's, as halvex.h writes it
(HALVEX_VERSION_MAJOR.MINOR.PATCH). The build refuses to configure when the
two differ, so this and the header are changed together."""

__version__ = "1.0.0"

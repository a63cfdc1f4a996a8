// Keeps the library target valid while the folder holds headers only.

"""The summary line of a benchmark script and its exit status."""


def listed(values, digits=2):
    """The values, comma-separated, each with the given decimals."""
    return ", ".join(f"{value:.{digits}f}" for value in values)


def report(figures, figure, target, unit, notes=()):
    """Prints the figures with the target that the main figure must stay
    under, then the notes; returns the exit status, 0 when the target is met."""
    limit = f"{target:g} {unit}".rstrip()
    print(f"{figures} (target < {limit})" + "".join(f"; {note}" for note in notes))
    return 0 if figure < target else 1

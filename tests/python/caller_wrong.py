# What mypy --strict must refuse with the stubs: bytes, a missing None test, a wrong result.
import tarvido

tarvido.check_id(b"12345678Z")
kind: str = tarvido.check_id("12345678Z").kind
count: int = tarvido.generate_ids(3)
tarvido.is_valid("12345678Z", strict="yes")

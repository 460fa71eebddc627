import { Component, type ReactNode } from "react";

interface State {
  failed: boolean;
}

/** Keeps one node's drawing fault inside that node. */
export class NodeErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { failed: false };
  static getDerivedStateFromError(): State {
    return { failed: true };
  }
  componentDidCatch(error: unknown) {
    console.error("node view failed", error);
  }
  render() {
    if (this.state.failed) return <div className="tvo-node-broken">⚠︎</div>;
    return this.props.children;
  }
}
